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

// The words needed for NSUBJ subjects.
constexpr std::size_t words_for(std::size_t nsubj) { return (nsubj + 63) / 64; }

}  // namespace orv::engine
