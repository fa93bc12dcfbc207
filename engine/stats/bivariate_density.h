// The bivariate standard normal density, for the tetrachoric and
// polychoric routines.
#pragma once

#include <cmath>
#include <numbers>

namespace orv::engine {

// The density at (X, Y) with correlation RHO (|RHO| < 1), with the value
// of 2 pi given (the tetrachoric standard errors use a single-precision
// one); the derivative in RHO of the lower-tail probability at (X, Y).
inline double bivariate_density(double x, double y, double rho, double two_pi = 2.0 * std::numbers::pi) {
    const double s = 1.0 - rho * rho;
    return std::exp(-(x * x + y * y - 2.0 * rho * x * y) / (2.0 * s)) / (two_pi * std::sqrt(s));
}

}  // namespace orv::engine
