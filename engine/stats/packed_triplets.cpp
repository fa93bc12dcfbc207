/*
 * Builds, for three dichotomous items at a time, the 8 response-pattern counts that the triplet
 * test of multivariate normality fits, from one bit per subject and item. pack_items must run
 * first: it gives each item a bit column of `words` 64-bit words, its count of ones and its
 * threshold. triplet_counts derives the pattern counts from four popcounts per word, and
 * triplet_g2 adds the thresholds and pair correlations before calling mvn_fit.
 */
#include "engine/stats/packed_triplets.h"

#include <algorithm>
#include <bit>

#include "engine/stats/item_bits.h"
#include "engine/stats/mvntrp.h"
#include "numlib/routines2/dnordf.h"

namespace orv::engine {

namespace {

// Subjects with response 1 on both or all three items.
struct Joint {
    // ij, ik and jk count subjects with 1 on that pair of items; ijk counts those with 1 on all
    // three.
    std::int64_t ij = 0, ik = 0, jk = 0, ijk = 0;
};

Joint joint_ones(const PackedItems& items, int i, int j, int k) {
    // Item numbers are 1-based, and each item's column starts at (item - 1) * words.
    const std::uint64_t* a = &items.bits[static_cast<std::size_t>(i - 1) * items.words];
    const std::uint64_t* b = &items.bits[static_cast<std::size_t>(j - 1) * items.words];
    const std::uint64_t* c = &items.bits[static_cast<std::size_t>(k - 1) * items.words];
    const std::size_t words = items.words;
    return count_bits([=]() __attribute__((always_inline)) {
        Joint n;
        for (std::size_t w = 0; w < words; ++w) {
            // Reusing a & b for the triple saves one AND per word.
            const std::uint64_t ab = a[w] & b[w];
            n.ij += std::popcount(ab);
            n.ik += std::popcount(a[w] & c[w]);
            n.jk += std::popcount(b[w] & c[w]);
            n.ijk += std::popcount(ab & c[w]);
        }
        return n;
    });
}

}  // namespace

PackedItems pack_items(std::span<const double> X, int NSUBJ, int NVAR) {
    const auto nsubj = static_cast<std::size_t>(NSUBJ);
    const auto nvar = static_cast<std::size_t>(NVAR);
    PackedItems items;
    items.nsubj = NSUBJ;
    items.words = words_for(nsubj);
    items.bits.assign(items.words * nvar, 0);
    items.ones.assign(nvar, 0);
    items.tau.assign(nvar, 0.0);
    for (std::size_t v = 0; v < nvar; ++v) {
        const std::int64_t ones = pack_column(X.data() + v * nsubj, nsubj, 1.0, &items.bits[v * items.words]);
        items.ones[v] = ones;
        // The threshold is the normal deviate of the item's proportion of ones.
        items.tau[v] = num2::DNORIN(static_cast<double>(ones) / static_cast<double>(NSUBJ));
    }
    return items;
}

void triplet_counts(const PackedItems& items, int I, int J, int K, int O[8]) {
    const Joint n = joint_ones(items, I, J, K);
    const std::int64_t ni = items.ones[static_cast<std::size_t>(I - 1)];
    const std::int64_t nj = items.ones[static_cast<std::size_t>(J - 1)];
    const std::int64_t nk = items.ones[static_cast<std::size_t>(K - 1)];
    // Inclusion-exclusion in MVN_PATTERNS row order: with ni = 10, ij = 4, ik = 3 and ijk = 2,
    // pattern (1,0,0) has 10 - 4 - 3 + 2 = 5 subjects.
    const std::int64_t counts[8] = {
        n.ijk,                                                      // 1 1 1
        n.ik - n.ijk,                                               // 1 0 1
        n.ij - n.ijk,                                               // 1 1 0
        ni - n.ij - n.ik + n.ijk,                                   // 1 0 0
        n.jk - n.ijk,                                               // 0 1 1
        nk - n.ik - n.jk + n.ijk,                                   // 0 0 1
        nj - n.ij - n.jk + n.ijk,                                   // 0 1 0
        items.nsubj - ni - nj - nk + n.ij + n.ik + n.jk - n.ijk,  // 0 0 0
    };
    for (int p = 0; p < 8; ++p) O[p] = static_cast<int>(counts[p]);
}

double triplet_g2(const PackedItems& items, std::span<const double> R, int NVAR, int I, int J, int K) {
    int o[8];
    triplet_counts(items, I, J, K, o);
    const double tau[3] = {items.tau[static_cast<std::size_t>(I - 1)], items.tau[static_cast<std::size_t>(J - 1)],
                           items.tau[static_cast<std::size_t>(K - 1)]};
    const auto nvar = static_cast<std::size_t>(NVAR);
    // R is column-major with NVAR rows, so the order I < J < K yields R12, R13 and R23 as mvn_fit
    // expects.
    auto r = [&](int a, int b) { return R[static_cast<std::size_t>(a - 1) + static_cast<std::size_t>(b - 1) * nvar]; };
    return mvn_fit(o, items.nsubj, tau, r(I, J), r(I, K), r(J, K)).g2;
}

}  // namespace orv::engine
