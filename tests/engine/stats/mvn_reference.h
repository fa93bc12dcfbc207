// The triplet test's plain routines that only tests use: the finite-
// difference step and the gradient and inverse Hessian from differences of
// MVNFUN (the Newton step of the fit in its simplest form).  They check the
// engine's fits from outside its search.
#pragma once

#include <span>
#include <vector>

#include "engine/stats/mvn_quadrature.h"
#include "engine/stats/mvntrp.h"
#include "engine/stats/spdinv.h"

namespace orv::engine {

inline std::span<const double> nodes() { return {mvn::kNodeQ, mvn::kNodes}; }
inline std::span<const double> weights() { return {mvn::kNodeW, mvn::kNodes}; }
inline std::span<const double> patterns() { return {MVN_PATTERNS, 24}; }

// H: the finite-difference step for X(I) (I from 1), the single-precision
// 0.01 as it is representable at X(I): (X(I) + 0.01) - X(I).
inline void STEPAD(std::span<const double> X, int I, double& H) {
    const double x = X[static_cast<std::size_t>(I - 1)];
    H = static_cast<double>(0.01f);
    const double t = x + H;
    H = t - x;
}

// G: the central-difference gradient of G2 at P (6 values); HINV: the
// inverse of the forward-difference Hessian (6 x 6) by SPDINC_PURE, or
// SPDINC_FAILED in HINV(1, 1) when it is not positive definite; from 34
// values of MVNFUN.
inline void MVNOPT(std::span<const double> P, int N, std::span<const int> O, std::span<double> G,
                   std::span<double> HINV) {
    const std::vector<double> base(P.begin(), P.begin() + 6);
    double h[6];
    for (int i = 0; i < 6; ++i) STEPAD(base, i + 1, h[i]);
    auto at = [&](int i, double hi, int j, double hj) {
        std::vector<double> x = base;
        if (i >= 0) x[static_cast<std::size_t>(i)] += hi;
        if (j >= 0) x[static_cast<std::size_t>(j)] += hj;
        double f = 0.0;
        MVNFUN(x, nodes(), weights(), patterns(), N, O, f);
        return f;
    };
    const double f0 = at(-1, 0.0, -1, 0.0);
    double hess[36];
    for (int i = 0; i < 6; ++i) {
        const double fp = at(i, h[i], -1, 0.0);
        G[static_cast<std::size_t>(i)] = (fp - at(i, -h[i], -1, 0.0)) / (2.0 * h[i]);
        for (int j = i + 1; j < 6; ++j)
            hess[i + 6 * j] = hess[j + 6 * i] = (at(i, h[i], j, h[j]) - fp - at(j, h[j], -1, 0.0) + f0) / (h[i] * h[j]);
        hess[i * 7] = (at(i, 2.0 * h[i], -1, 0.0) - 2.0 * fp + f0) / (h[i] * h[i]);
    }
    SPDINC_PURE(std::span<const double>(hess, 36), 6, HINV);
}

}  // namespace orv::engine
