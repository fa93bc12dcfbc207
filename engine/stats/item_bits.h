// Dichotomous items as bits, 64 subjects a word, and the counts of
// subjects that two items share: the common counts of the tetrachoric
// tables and of the triplet patterns.  Pure, so pairs and triplets run on
// all cores.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orv::engine {

// The words of a column of NSUBJ responses: bit b of word w is set when
// subject 64 w + b responds KEY.  Returns how many do.
std::int64_t pack_column(const double* column, std::size_t nsubj, double key, std::uint64_t* bits);

// How many subjects have the bit set in both A and B (WORDS words each).
std::int64_t count_common(const std::uint64_t* a, const std::uint64_t* b, std::size_t words);

namespace detail {
template <typename Count>
__attribute__((target("popcnt"))) auto with_popcnt_instruction(const Count& count) {
    return count();
}
}  // namespace detail

// COUNT(), a loop of population counts (std::popcount) declared
// always_inline, built with the processor's population-count instruction
// where it has one.  The version is chosen by a plain test rather than by
// the loader (an indirect function), whose resolver runs before a
// sanitizer's run-time is ready and so keeps an instrumented program from
// starting.
template <typename Count>
auto count_bits(const Count& count) {
    static const bool popcnt = __builtin_cpu_supports("popcnt");
    return popcnt ? detail::with_popcnt_instruction(count) : count();
}

// The words needed for NSUBJ subjects.
constexpr std::size_t words_for(std::size_t nsubj) { return (nsubj + 63) / 64; }

}  // namespace orv::engine
