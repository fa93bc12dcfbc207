// Direct oblimin rotation by plane steps whose step parameter is the best
// real root of a cubic.
#include "numlib/routines2/dfdobl.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "numlib/array_args.h"
#include "numlib/blas_lapack.h"
#include "numlib/routines2/dlinds.h"
#include "numlib/routines2/erset.h"
#include "numlib/routines2/oblique_args.h"

namespace orv::num2 {
namespace {

// |x|^(1/3) carrying the sign of x; a negative zero counts as negative.
double signed_cube_root(double x) {
    const double third = 0.3333333333333333;
    return std::signbit(x) ? -std::pow(-x, third) : std::pow(x, third);
}

// The pattern columns x, y of factors p and q after factor q has taken ta
// times factor p and then factor p tb times factor q, each factor brought
// back to unit variance; phi is their correlation before the moves.  These
// are the plane steps of the sweep, done on copies.
void move_pair(std::span<const double> bp, std::span<const double> bq, double phi, double ta, double tb,
               std::vector<double>& x, std::vector<double>& y) {
    x.assign(bp.begin(), bp.end());
    y.assign(bq.begin(), bq.end());
    const double sa = std::sqrt((2.0 * phi + ta) * ta + 1.0);
    for (std::size_t i = 0; i < x.size(); ++i) {
        x[i] -= ta * y[i];
        y[i] *= sa;
    }
    phi = (ta + phi) / sa;
    const double sb = std::sqrt((2.0 * phi + tb) * tb + 1.0);
    for (std::size_t i = 0; i < x.size(); ++i) {
        y[i] -= tb * x[i];
        x[i] *= sb;
    }
}

// The terms of the criterion that involve factors p and q with pattern
// columns x and y: their own pair and each with every other factor, where
// c_i is row i's sum of squares over the other factors and d_other the sum
// of their column sums of squares.
double pair_terms(const std::vector<double>& x, const std::vector<double>& y, const std::vector<double>& c,
                  double d_other, double wn) {
    double cross = 0.0, dx = 0.0, dy = 0.0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double x2 = x[i] * x[i];
        const double y2 = y[i] * y[i];
        cross += x2 * y2 + (x2 + y2) * c[i];
        dx += x2;
        dy += y2;
    }
    return cross - wn * (dx * dy + (dx + dy) * d_other);
}

// A joint move of factors p and q (see move_pair) that lowers the criterion.
struct PairEscape {
    int p = 0, q = 0;
    double ta = 0.0, tb = 0.0;
    double gain = 0.0;
};

// Plane steps stop where the criterion is least along every single step,
// which a saddle point can be: a start whose factors are symmetric (an
// unrotated general factor with a bipolar one) is such a point, and the
// sweep barely moves from it.  This looks in the plane of the two steps of
// each pair of factors for a direction of clearly negative curvature and
// returns the joint move along it that lowers the criterion most; gain 0
// means the point is a minimum in every pair's plane.
PairEscape find_pair_escape(int nvar, int nf, std::span<const double> b, int ldb, std::span<const double> fcor,
                            int ldfcor, std::span<const double> d, double wn) {
    const double h = 1.0e-4;
    const auto n = static_cast<std::size_t>(nvar);
    std::vector<double> c(n), x, y;
    PairEscape best;
    for (int p = 1; p < nf; ++p) {
        for (int q = p + 1; q <= nf; ++q) {
            const auto bp = b.subspan(numlib::element(1, p, ldb), n);
            const auto bq = b.subspan(numlib::element(1, q, ldb), n);
            double d_other = 0.0;
            std::fill(c.begin(), c.end(), 0.0);
            for (int k = 1; k <= nf; ++k) {
                if (k == p || k == q) continue;
                d_other += d[static_cast<std::size_t>(k - 1)];
                for (std::size_t i = 0; i < n; ++i) {
                    const double v = b[numlib::element(static_cast<int>(i) + 1, k, ldb)];
                    c[i] += v * v;
                }
            }
            const double phi = fcor[numlib::element(p, q, ldfcor)];
            auto terms = [&](double ta, double tb) {
                move_pair(bp, bq, phi, ta, tb, x, y);
                return pair_terms(x, y, c, d_other, wn);
            };
            // Curvature in the plane of the two steps by central differences.
            const double e0 = terms(0.0, 0.0);
            const double haa = (terms(h, 0.0) + terms(-h, 0.0) - 2.0 * e0) / (h * h);
            const double hbb = (terms(0.0, h) + terms(0.0, -h) - 2.0 * e0) / (h * h);
            const double hab = (terms(h, h) - terms(h, -h) - terms(-h, h) + terms(-h, -h)) / (4.0 * h * h);
            const double mean = 0.5 * (haa + hbb);
            const double radius = std::hypot(0.5 * (haa - hbb), hab);
            const double lowest = mean - radius;
            if (!(lowest < -1.0e-3 * (std::fabs(haa) + std::fabs(hbb)))) continue;
            // The eigenvector of the lowest curvature, then the best of a
            // doubling series of moves along it, both ways.
            double va = hab, vb = lowest - haa;
            if (std::fabs(va) + std::fabs(vb) == 0.0) {
                va = lowest - hbb;
                vb = hab;
            }
            const double len = std::hypot(va, vb);
            va = len > 0.0 ? va / len : 1.0;
            vb = len > 0.0 ? vb / len : 0.0;
            for (double step = 0.01; step < 2.0; step *= 2.0) {
                for (const double sign : {1.0, -1.0}) {
                    const double ta = sign * step * va, tb = sign * step * vb;
                    const double gain = e0 - terms(ta, tb);
                    if (gain > best.gain) best = {p, q, ta, tb, gain};
                }
            }
        }
    }
    return best;
}
}  // namespace

double oblimin_cubic_root(double a, double b, double c0) {
    const double p3 = (3.0 * b - a * a) / 3.0;
    const double q3 = (2.0 * a * a - 9.0 * b) * a / 27.0 + c0;
    const double disc = q3 * q3 * 0.25 + p3 * p3 * p3 / 27.0;
    if (disc < 0.0) {
        // Three real roots; p3 < 0 here.  The cosine argument lies inside
        // [-1, 1] in exact arithmetic; rounding must not push it out.
        const double arg = std::clamp(-q3 / (2.0 * std::sqrt(-(p3 * p3 * p3) / 27.0)), -1.0, 1.0);
        const double theta = std::acos(arg) / 3.0;
        const double m = 2.0 * std::sqrt(-p3 / 3.0);
        const double c1 = std::cos(theta);
        const double c2 = std::cos(theta + 4.1887902);
        const double c3 = std::cos(theta + 2.0943951);
        const double lo = m * std::min({c1, c2, c3}) - a / 3.0;
        const double hi = m * std::max({c1, c2, c3}) - a / 3.0;
        // The antiderivative of the cubic decides between the two minima.
        auto g = [&](double r) { return (((0.25 * r + a / 3.0) * r + 0.5 * b) * r + c0) * r; };
        return g(lo) <= g(hi) ? lo : hi;
    }
    const double u = std::sqrt(disc) - 0.5 * q3;
    const double v = -(q3 + u);
    return signed_cube_root(u) + signed_cube_root(v) - a / 3.0;
}

void DFDOBL(int nvar, int nf, std::span<const double> a, int lda, int norm, double w, int maxit, double eps,
            std::span<double> b, int ldb, std::span<double> t, int ldt, std::span<double> fcor, int ldfcor) {
    if (oblique::dimensions_valid(nvar, nf, lda, ldb, ldt, ldfcor)) {
        oblique::require_matrices("DFDOBL", nvar, nf, a, lda, b, ldb, t, ldt, fcor, ldfcor);
    }
    ErrorLevel frame("DFDOBL");
    if (nf < 1 || nvar < nf) {
        MSGINT(1, nf);
        MSGINT(2, nvar);
        E1MES(5, 1,
              "NF = %(I1) and NVAR = %(I2).  NF must be greater than or equal to 1 and NVAR must be greater "
              "than or equal to NF.");
        return;
    }
    std::vector<double> h, d, r;
    try {
        h.resize(static_cast<std::size_t>(nvar));
        d.resize(static_cast<std::size_t>(nf));
        r.resize(static_cast<std::size_t>(nvar));
    } catch (const std::bad_alloc&) {
        oblique::storage_failed(nvar, nf);
        return;
    }
    if (oblique::leading_dimensions_fit(nvar, nf, lda, ldb, ldt, ldfcor)) {
        DF2OBL(nvar, nf, a, lda, norm, w, maxit, eps, b, ldb, t, ldt, fcor, ldfcor, h, d, r);
    }
}

void DF2OBL(int nvar, int nf, std::span<const double> a, int lda, int norm, double w, int maxit, double eps,
            std::span<double> b, int ldb, std::span<double> t, int ldt, std::span<double> fcor, int ldfcor,
            std::span<double> h, std::span<double> d, std::span<double> r) {
    if (!oblique::dimensions_valid(nvar, nf, lda, ldb, ldt, ldfcor)) {
        throw std::length_error("DF2OBL: NF or a leading dimension does not fit NVAR and NF");
    }
    oblique::require_matrices("DF2OBL", nvar, nf, a, lda, b, ldb, t, ldt, fcor, ldfcor);
    numlib::require_length(h.size(), static_cast<std::size_t>(nvar), "DF2OBL", "H");
    numlib::require_length(d.size(), static_cast<std::size_t>(nf), "DF2OBL", "D");
    numlib::require_length(r.size(), static_cast<std::size_t>(nvar), "DF2OBL", "R");

    ErrorLevel frame("DF2OBL");
    if (nvar < 2) {
        MSGINT(1, nvar);
        E1MES(5, 1, "NVAR = %(I1).  NVAR must be 2 or more.");
    }
    if (w > 0.0) {
        MSGDBL(1, w);
        E1MES(5, 7, "W = %(D1). W must be nonpositive.");
    }
    if (maxit < 0) {
        MSGINT(1, maxit);
        E1MES(5, 8, "MAXIT = %(I1).  MAXIT must be 0 or more.");
    }
    if (eps < 0.0) {
        MSGDBL(1, eps);
        E1MES(5, 9, "EPS = %(D1).  EPS must be greater than or equal to 0.");
    }
    if (N1RCD(0) != 0) {
        return;
    }

    // The sweep limit and tolerance of this call.
    const int limit = maxit == 0 ? 30 : maxit;
    const double tolerance = eps == 0.0 ? 0.0001 : eps;
    const double wn = w / nvar;
    const int one = 1;

    auto B = [&](int i, int j) -> double& { return b[numlib::element(i, j, ldb)]; };
    auto T = [&](int i, int j) -> double& { return t[numlib::element(i, j, ldt)]; };
    auto F = [&](int i, int j) -> double& { return fcor[numlib::element(i, j, ldfcor)]; };
    auto H = [&](int i) -> double& { return h[static_cast<std::size_t>(i - 1)]; };
    auto D = [&](int j) -> double& { return d[static_cast<std::size_t>(j - 1)]; };
    auto R = [&](int i) -> double& { return r[static_cast<std::size_t>(i - 1)]; };

    if (nf == 1) {
        E1MES(4, 1, "NF = 1.  No rotation is possible.");
        dcopy_(&nvar, a.data(), &one, b.data(), &one);
        T(1, 1) = 1.0;
        return;
    }

    // Start from T = FCOR = I and B = A.
    for (int j = 1; j <= nf; ++j) {
        DVFILL(nf, 0.0, t.subspan(numlib::element(1, j, ldt)), 1);
        T(j, j) = 1.0;
        DVFILL(nf, 0.0, fcor.subspan(numlib::element(1, j, ldfcor)), 1);
        F(j, j) = 1.0;
    }
    DMRRRR(nvar, nf, a, lda, nf, nf, t, ldt, nvar, nf, b, ldb);

    if (norm == 1) {
        // A row of zeros has no direction: it is left as it is rather than
        // divided by its zero length.
        for (int i = 1; i <= nvar; ++i) {
            H(i) = dnrm2_(&nf, &a[numlib::element(i, 1, lda)], &lda);
            if (H(i) != 0.0) {
                const double scale = 1.0 / H(i);
                dscal_(&nf, &scale, &B(i, 1), &ldb);
            }
        }
    }

    double total = 0.0;
    for (int j = 1; j <= nf; ++j) {
        D(j) = ddot_(&nvar, &B(1, j), &one, &B(1, j), &one);
        total += D(j);
    }
    for (int i = 1; i <= nvar; ++i) R(i) = ddot_(&nf, &B(i, 1), &ldb, &B(i, 1), &ldb) - wn * total;

    // Factor q becomes (f_q + t f_p)/s: the pattern and the transformation
    // change contragrediently.
    auto turn = [&](int p, int q, double step, double s) {
        const double minus_t = -step;
        daxpy_(&nvar, &minus_t, &B(1, q), &one, &B(1, p), &one);
        dscal_(&nvar, &s, &B(1, q), &one);
        daxpy_(&nf, &minus_t, &T(1, q), &one, &T(1, p), &one);
        dscal_(&nf, &s, &T(1, q), &one);
        for (int k = 1; k <= nf; ++k) {
            const double g = (step * F(p, k) + F(q, k)) / s;
            F(q, k) = g;
            F(k, q) = g;
        }
        F(q, q) = 1.0;
        D(p) = ddot_(&nvar, &B(1, p), &one, &B(1, p), &one);
        D(q) = s * s * D(q);
    };

    double f_old = 1.0E30;
    bool converged = false;
    int sweeps = 0;
    while (sweeps < limit) {
        double crit = 0.0;
        for (int k = 2; k <= nf; ++k) {
            for (int j = 1; j <= k - 1; ++j) {
                for (int i = 1; i <= nvar; ++i) {
                    crit += (B(i, j) * B(i, j) - wn * D(j)) * (B(i, k) * B(i, k));
                }
            }
        }
        if (crit <= 0.0 || std::fabs((crit - f_old) / crit) < tolerance) {
            // A small change is accepted only at a minimum: from a saddle
            // the joint move found goes downhill and the sweeps start anew.
            const PairEscape escape =
                crit <= 0.0 ? PairEscape{} : find_pair_escape(nvar, nf, b, ldb, fcor, ldfcor, d, wn);
            if (escape.gain <= 0.0) {
                converged = true;
                break;
            }
            auto scale = [&](int p, int q, double step) { return std::sqrt((2.0 * F(p, q) + step) * step + 1.0); };
            turn(escape.p, escape.q, escape.ta, scale(escape.p, escape.q, escape.ta));
            turn(escape.q, escape.p, escape.tb, scale(escape.q, escape.p, escape.tb));
            double sum = 0.0;
            for (int j = 1; j <= nf; ++j) sum += D(j);
            for (int i = 1; i <= nvar; ++i) R(i) = ddot_(&nf, &B(i, 1), &ldb, &B(i, 1), &ldb) - wn * sum;
            f_old = 1.0E30;
            continue;
        }
        f_old = crit;
        ++sweeps;

        for (int p = 1; p <= nf; ++p) {
            for (int q = 1; q <= nf; ++q) {
                if (q == p) continue;
                double s1 = 0.0, s2 = 0.0, s3 = 0.0, s4 = 0.0, s5 = 0.0;
                for (int i = 1; i <= nvar; ++i) {
                    const double bp = B(i, p);
                    const double bq = B(i, q);
                    const double bp2 = bp * bp;
                    const double bq2 = bq * bq;
                    const double v = R(i) - bp2 - bq2 + wn * (D(p) + D(q));
                    R(i) = v;
                    const double u = bq2 - wn * D(q);
                    s1 += u * bp2;
                    s2 += u * bp * bq;
                    s3 += u * bq2;
                    s4 += bq2 * v;
                    s5 += bp * bq * v;
                }
                const double phi = F(p, q);
                double step = 0.0;
                double s = 1.0;
                if (std::fabs(s3) > 0.0) {
                    const double ca = 0.75 * (2.0 * phi - 2.0 * s2 / s3);
                    const double cb = 0.5 * ((s1 - 4.0 * phi * s2 + 2.0 * s4) / s3 + 1.0);
                    const double cc = 0.25 * (2.0 * phi * (s1 + s4) - 2.0 * s2 - 2.0 * s5) / s3;
                    step = oblimin_cubic_root(ca, cb, cc);
                    s = std::sqrt((2.0 * phi + step) * step + 1.0);
                }
                if (!(step == 0.0 && s == 1.0)) turn(p, q, step, s);
                for (int i = 1; i <= nvar; ++i) {
                    R(i) = B(i, p) * B(i, p) + B(i, q) * B(i, q) + R(i) - wn * (D(p) + D(q));
                }
            }
        }
    }
    if (!converged) {
        MSGINT(1, limit);
        E1MES(3, 1, "%(I1) iterations with no convergence.  Convergence assumed.");
    }

    if (norm == 1) {
        for (int i = 1; i <= nvar; ++i) {
            if (H(i) != 0.0) dscal_(&nf, &H(i), &B(i, 1), &ldb);
        }
    }
}

}  // namespace orv::num2
