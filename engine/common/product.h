// The matrix product in its one order of summation.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace orv::engine {

// C = A B for A (ROWS x INNER) and B (INNER x COLS), column-major with
// their row counts as leading dimensions.  Each element is summed from 0.0
// along the inner index, first to last, so that a product is the same bit
// for bit in every stage that takes it.
std::vector<double> product(std::span<const double> a, std::span<const double> b, std::size_t rows,
                            std::size_t inner, std::size_t cols);

}  // namespace orv::engine
