/*
 * Computes C one element at a time, each summed in a single fixed order.
 */
#include "engine/common/product.h"

namespace orv::engine {

std::vector<double> product(std::span<const double> a, std::span<const double> b, std::size_t rows,
                            std::size_t inner, std::size_t cols) {
    std::vector<double> c(rows * cols);
    for (std::size_t k = 0; k < cols; ++k)
        for (std::size_t i = 0; i < rows; ++i) {
            double sum = 0.0;
            // A's (i, m) sits at i + m*rows: with rows 3, i 1 and m 2, index 7.
            for (std::size_t m = 0; m < inner; ++m) sum += a[i + m * rows] * b[m + k * inner];
            c[i + k * rows] = sum;
        }
    return c;
}

}  // namespace orv::engine
