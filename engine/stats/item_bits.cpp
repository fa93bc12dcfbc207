/*
 * Packs a response column into 64-subject words and counts the subjects two columns share with
 * population counts. count_common runs its loop through count_bits, which uses the processor's
 * popcount instruction where it exists.
 */
#include "engine/stats/item_bits.h"

#include <algorithm>
#include <bit>

namespace orv::engine {

std::int64_t pack_column(const double* column, std::size_t nsubj, double key, std::uint64_t* bits) {
    std::int64_t count = 0;
    // A word of 64 subjects at a time, built in a register.
    for (std::size_t w = 0; w < words_for(nsubj); ++w) {
        const std::size_t first = w * 64;
        // The last word holds only the leftover subjects, and its unused high bits stay zero. For
        // example, nsubj 100 gives 2 words, the second with n = 36 and its top 28 bits clear, so
        // count_common never counts absent subjects.
        const std::size_t n = std::min<std::size_t>(64, nsubj - first);
        std::uint64_t word = 0;
        for (std::size_t b = 0; b < n; ++b) word |= static_cast<std::uint64_t>(column[first + b] == key) << b;
        bits[w] = word;
        count += std::popcount(word);
    }
    return count;
}

std::int64_t count_common(const std::uint64_t* a, const std::uint64_t* b, std::size_t words) {
    return count_bits([=]() __attribute__((always_inline)) {
        std::int64_t count = 0;
        for (std::size_t w = 0; w < words; ++w) count += std::popcount(a[w] & b[w]);
        return count;
    });
}

}  // namespace orv::engine
