// The pairs of items in the order the correlation routines take them:
// i = 2..NVAR, j = 1..i-1, pair k = (i-1)(i-2)/2 + j-1.
#pragma once

#include <cstddef>
#include <vector>

namespace orv::engine {

struct ItemPairs {
    std::vector<int> i, j;  // the items of pair k, from 1
    std::size_t size() const { return i.size(); }
};

inline ItemPairs item_pairs(std::size_t nvar) {
    const std::size_t npairs = nvar < 2 ? 0 : nvar * (nvar - 1) / 2;
    ItemPairs pairs{std::vector<int>(npairs), std::vector<int>(npairs)};
    for (std::size_t i = 2, k = 0; i <= nvar; ++i) {
        for (std::size_t j = 1; j < i; ++j, ++k) {
            pairs.i[k] = static_cast<int>(i);
            pairs.j[k] = static_cast<int>(j);
        }
    }
    return pairs;
}

}  // namespace orv::engine
