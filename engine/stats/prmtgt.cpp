#include "engine/stats/prmtgt.h"

#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "engine/common/fatal.h"
#include "engine/common/product.h"
#include "engine/stats/singular.h"
#include "engine/stats/spdinv.h"
#include "numlib/routines1/f04aef.h"

namespace orv::engine {

namespace {

// x**n for an integer n by square-and-multiply, the way the Fortran run-time
// raises a real to an integer power; x**0 is 1, also for x = 0.
double ipow(double x, int n) {
    unsigned m = n < 0 ? 0u - static_cast<unsigned>(n) : static_cast<unsigned>(n);
    double y = (m % 2u) != 0u ? x : 1.0;
    while ((m >>= 1u) != 0u) {
        x = x * x;
        if ((m % 2u) != 0u) y = y * x;
    }
    return n < 0 ? 1.0 / y : y;
}

// C := A' B for the n x k matrices A and B (leading dimension n); C is k x k.
void cross(const std::vector<double>& a, const std::vector<double>& b, std::size_t n, std::size_t k,
           std::vector<double>& c) {
    for (std::size_t j = 0; j < k; ++j) {
        for (std::size_t i = 0; i < k; ++i) {
            double s = 0.0;
            for (std::size_t m = 0; m < n; ++m) s = s + a[m + n * i] * b[m + n * j];
            c[i + k * j] = s;
        }
    }
}

}  // namespace

void PRMTGT(std::span<const double> A, std::span<double> P, std::span<double> PHI, int NVAR, int NFAC,
            int POWER) {
    const std::size_t n = static_cast<std::size_t>(NVAR < 0 ? 0 : NVAR);
    const std::size_t k = static_cast<std::size_t>(NFAC < 0 ? 0 : NFAC);
    std::vector<double> a(A.begin(), A.begin() + static_cast<std::ptrdiff_t>(n * k));
    std::vector<double> g(n * k);

    // A factor without variance (its loadings zero, or rounding's) has no
    // target: scaling its column would blow the rounding up.
    if (const int empty = factor_without_variance(A, NVAR, NFAC); empty != 0)
        FATAL("FATAL ERROR: Promax factor " + std::to_string(empty) + " explains no variance; no target can be built");

    // Rows normalised to unit length; a variable without loadings stays 0.
    for (std::size_t i = 0; i < n; ++i) {
        double ss = 0.0;
        for (std::size_t j = 0; j < k; ++j) ss = ss + a[i + n * j] * a[i + n * j];
        const double h = std::sqrt(ss);
        for (std::size_t j = 0; j < k; ++j) g[i + n * j] = h == 0.0 ? 0.0 : a[i + n * j] / h;
    }

    // Columns scaled to a largest absolute value of 1.
    for (std::size_t j = 0; j < k; ++j) {
        double m = 0.0;
        for (std::size_t i = 0; i < n; ++i) m = std::fabs(g[i + n * j]) > m ? std::fabs(g[i + n * j]) : m;
        for (std::size_t i = 0; i < n; ++i) g[i + n * j] = g[i + n * j] / m;
    }

    // Target: x**p / |x**q|.  An exact zero, and an element whose |x**q|
    // underflows, are zero (sign(x) |x|**k of them is zero or below the
    // smallest double).
    int p = POWER, q = 0;
    switch (POWER) {
        case 2: p = 3; q = 1; break;
        case 3: p = 5; q = 2; break;
        case 4: p = 5; q = 1; break;
        case 5: p = 7; q = 2; break;
        case 6: p = 7; q = 1; break;
        default: break;
    }
    for (double& x : g) {
        const double den = std::fabs(ipow(x, q));
        x = den == 0.0 ? 0.0 : ipow(x, p) / den;
    }

    // Least-squares transformation L = (A'A)^-1 A'G.
    std::vector<double> ata(k * k), atai(k * k), atg(k * k);
    cross(a, a, n, k, ata);
    cross(a, g, n, k, atg);
    // Loadings whose factors are linearly dependent (a loading file that
    // repeats a column) have no least-squares fit to the target.
    if (SNGDEP(ata, NFAC).count > 0) {
        static const rt::Format message = rt::parse_format(
            "(T30,'FATAL ERROR: The factors'' loadings are linearly dependent: no Promax target fit.',/,"
            "T30,'Leave out factors that the others determine, or choose another rotation.',/,/)");
        FATAL(message);
    }
    SPDINV(ata, NFAC, atai);
    const std::vector<double> l = product(atai, atg, k, k, k);

    // U = L D with D(j, j) = sqrt of the diagonal of (L'L)^-1.
    std::vector<double> ltl(k * k), b(k * k), u(k * k);
    cross(l, l, k, k, ltl);
    if (SNGDEP(ltl, NFAC).count > 0) {
        static const rt::Format message = rt::parse_format(
            "(T30,'FATAL ERROR: The Promax target does not tell the factors apart: no Promax rotation.',/,"
            "T30,'Ask for fewer factors, or choose another power or rotation.',/,/)");
        FATAL(message);
    }
    SPDINV(ltl, NFAC, b);
    for (std::size_t j = 0; j < k; ++j) {
        const double d = std::sqrt(b[j + k * j]);
        for (std::size_t i = 0; i < k; ++i) u[i + k * j] = l[i + k * j] * d;
    }

    // Pattern P = A U.
    const std::vector<double> pattern = product(a, u, n, k, k);
    for (std::size_t e = 0; e < n * k; ++e) P[e] = pattern[e];

    // Factor correlations PHI = X X' with U X = I.
    std::vector<double> ident(k * k, 0.0), x(k * k), wk(k), aa(k * k), bb(k * k);
    for (std::size_t j = 0; j < k; ++j) ident[j + k * j] = 1.0;
    int ifail = 0;
    num1::F04AEF(u, NFAC, ident, NFAC, NFAC, NFAC, x, NFAC, wk, aa, NFAC, bb, NFAC, ifail);
    for (std::size_t j = 0; j < k; ++j) {
        for (std::size_t i = 0; i < k; ++i) {
            double s = 0.0;
            for (std::size_t m = 0; m < k; ++m) s = s + x[i + k * m] * x[j + k * m];
            PHI[i + k * j] = s;
        }
    }
}

}  // namespace orv::engine
