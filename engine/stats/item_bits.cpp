#include "engine/stats/item_bits.h"

#include <algorithm>
#include <bit>

namespace orv::engine {

namespace {

__attribute__((always_inline)) inline std::int64_t common(const std::uint64_t* a, const std::uint64_t* b,
                                                          std::size_t words) {
    std::int64_t count = 0;
    for (std::size_t w = 0; w < words; ++w) count += std::popcount(a[w] & b[w]);
    return count;
}

// The same, built with the processor's population-count instruction.
__attribute__((target("popcnt"))) std::int64_t common_popcnt(const std::uint64_t* a, const std::uint64_t* b,
                                                             std::size_t words) {
    return common(a, b, words);
}

}  // namespace

std::int64_t pack_column(const double* column, std::size_t nsubj, double key, std::uint64_t* bits) {
    std::int64_t count = 0;
    // A word of 64 subjects at a time, built in a register.
    for (std::size_t w = 0; w < words_for(nsubj); ++w) {
        const std::size_t first = w * 64;
        const std::size_t n = std::min<std::size_t>(64, nsubj - first);
        std::uint64_t word = 0;
        for (std::size_t b = 0; b < n; ++b) word |= static_cast<std::uint64_t>(column[first + b] == key) << b;
        bits[w] = word;
        count += std::popcount(word);
    }
    return count;
}

// The version is chosen by a plain test rather than by the loader (an
// indirect function), whose resolver runs before a sanitizer's run-time is
// ready and so keeps an instrumented program from starting.
std::int64_t count_common(const std::uint64_t* a, const std::uint64_t* b, std::size_t words) {
    static const bool popcnt = __builtin_cpu_supports("popcnt");
    return popcnt ? common_popcnt(a, b, words) : common(a, b, words);
}

}  // namespace orv::engine
