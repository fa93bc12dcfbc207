// The triplet test's plain routines that only tests use: the finite-
// difference step and the gradient and inverse Hessian from differences of
// MVNFUN (the Newton step of the fit in its simplest form), and the test
// of one triplet from its columns of responses.  They check the engine's
// fits from outside its search and the stage's counts from outside its
// bit packing.
#pragma once

#include <cstddef>
#include <span>
#include <stdexcept>
#include <vector>

#include "engine/stats/mvn_quadrature.h"
#include "engine/stats/mvntrp.h"
#include "engine/stats/spdinv.h"
#include "numlib/routines2/dnordf.h"
#include "runtime/formatted_io.h"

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

// One triplet from its columns: variable numbers I1 < I2 < I3 (for the
// line), their N responses X1, X2, X3 (1.0 and 0.0), the pair
// correlations; thresholds by DNORIN, counts subject by subject, the fit;
// the line (3(I3,1X),2X,F10.4,A2) on unit LU; G2 out.  A response other
// than 1.0 or 0.0 puts its subject in no pattern (N still counts it).
inline void MVNTRP(int I1, int I2, int I3, std::span<const double> X1, std::span<const double> X2,
                   std::span<const double> X3, double R12, double R13, double R23, int N, int LU, double& G2) {
    static const rt::Format line = rt::parse_format("(3(I3,1X),2X,F10.4,A2)");
    const auto n = static_cast<std::size_t>(N);
    if (X1.size() < n || X2.size() < n || X3.size() < n) throw std::length_error("MVNTRP: a column is shorter than N");
    const std::span<const double> x[3] = {X1, X2, X3};
    double tau[3];
    for (int i = 0; i < 3; ++i) {
        int ones = 0;
        for (std::size_t s = 0; s < n; ++s) ones += x[i][s] == 1.0;
        tau[i] = num2::DNORIN(static_cast<double>(ones) / static_cast<double>(N));
    }
    int o[8] = {};
    for (std::size_t s = 0; s < n; ++s) {
        for (int p = 0; p < 8; ++p) {
            if (X1[s] == MVN_PATTERNS[p] && X2[s] == MVN_PATTERNS[p + 8] && X3[s] == MVN_PATTERNS[p + 16]) {
                ++o[p];
                break;
            }
        }
    }
    G2 = mvn_fit(o, N, tau, R12, R13, R23).g2;
    rt::write(LU, line, I1, I2, I3, G2, mvn_mark(G2));
}

}  // namespace orv::engine
