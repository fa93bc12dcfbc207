// The triplet test's routines: the enumeration against utils::combn and
// choose, the step, the quadrature tables, pattern probabilities against
// mvtnorm::pmvnorm, the objective's empty patterns, the start values, fits
// against G2 recomputed by
// scripts/reference/trp_minimum.py at the engine's final parameters and
// against the minimum it finds from many starts (and inside, against the
// Newton step of finite differences), the marks and the report line of
// MVNTRP.
#include "engine/stats/mvntrp.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "engine/stats/mvn_quadrature.h"
#include "engine/stats/mvn_reference.h"
#include "engine/stats/spdinv.h"
#include "numlib/routines2/dnordf.h"
#include "numlib/routines2/erset.h"
#include "numlib/routines2/umach.h"
#include "runtime/units.h"
#include "support/library_fixture.h"

namespace orv::engine {
namespace {

const std::string kGolden = std::string(ORV_TEST_DATA_DIR) + "/engine/golden/trp/";

std::vector<std::vector<std::string>> rows(const std::string& file) {
    std::ifstream in(kGolden + file);
    EXPECT_TRUE(in.good()) << file;
    std::vector<std::vector<std::string>> out;
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::vector<std::string> row;
        for (std::string f; fields >> f;) row.push_back(f);
        if (!row.empty()) out.push_back(row);
    }
    return out;
}


TEST(Nxksub, FollowsCombnOrderAndChooseCount) {
    int checked = 0;
    NXKSUB_KEPT kept;
    int a[3] = {};
    int more = 0;
    int nv = 0;
    std::int64_t seen = 0;
    const auto ref = rows("combn_reference.txt");
    ASSERT_GT(ref.size(), 400u);
    for (std::size_t r = 0; r < ref.size(); ++r) {
        const auto& row = ref[r];
        if (row[0] == "count") {
            if (nv != 0) {
                EXPECT_EQ(more, 0) << nv;  // the last subset said so
            }
            nv = std::stoi(row[1]);
            EXPECT_EQ(triplet_count(nv), std::stoll(row[2]));
            more = 0;  // a fresh start for each set size
            seen = 0;
            continue;
        }
        if (seen > 0) {
            EXPECT_EQ(more, 1) << nv << " at " << seen;
        }
        NXKSUB(nv, 3, a, more, kept);
        ++seen;
        EXPECT_EQ(a[0], std::stoi(row[2]));
        EXPECT_EQ(a[1], std::stoi(row[3]));
        EXPECT_EQ(a[2], std::stoi(row[4]));
        ++checked;
    }
    EXPECT_EQ(more, 0);
    EXPECT_EQ(checked, 1 + 4 + 10 + 35 + 120 + 286);
}

TEST(Nxksub, RestartsOnAFreshFlagOrAnotherSetAndPastTheEnd) {
    NXKSUB_KEPT kept;
    int a[3] = {};
    int more = 0;
    NXKSUB(3, 3, a, more, kept);
    EXPECT_EQ((std::vector<int>{a[0], a[1], a[2]}), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(more, 0);
    more = 0;
    NXKSUB(6, 3, a, more, kept);
    more = 1;
    NXKSUB(6, 3, a, more, kept);
    EXPECT_EQ(a[2], 4);
    // Another NV starts afresh even with MORE 1.
    NXKSUB(7, 3, a, more, kept);
    EXPECT_EQ((std::vector<int>{a[0], a[1], a[2]}), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(kept.nv, 7);
    // Asked to go on from the last subset: a fresh start, not a write before A.
    a[0] = 5, a[1] = 6, a[2] = 7, more = 1;
    NXKSUB(7, 3, a, more, kept);
    EXPECT_EQ((std::vector<int>{a[0], a[1], a[2]}), (std::vector<int>{1, 2, 3}));
}

TEST(TripletCount, IsExactBeyondThirtyTwoBits) {
    EXPECT_EQ(triplet_count(3), 1);
    EXPECT_EQ(triplet_count(60), 34220);
    EXPECT_EQ(triplet_count(2000), 1331334000);     // the product 2000 1999 1998 / 2 passes 2^31
    EXPECT_EQ(triplet_count(3000), 4495501000LL);  // the count itself passes 2^32
    EXPECT_EQ(triplet_count(2), 0);
}

TEST(Stepad, IsTheSinglePrecisionHundredthAsRepresentableAtX) {
    const double h0 = static_cast<double>(0.01f);
    EXPECT_EQ(h0, 0.009999999776482582);
    for (double x : {0.0, 1.0, -3.7, 1e6, 1e12, -1e15, 1e-9}) {
        const double v[2] = {7.0, x};
        double h = -1.0;
        STEPAD(v, 2, h);
        EXPECT_EQ(x + h, x + h0) << x;    // lands where x + 0.01 does
        EXPECT_EQ((x + h) - x, h) << x;   // and is exactly that distance
        if (std::abs(x) < 1.0) {
            EXPECT_NEAR(h, h0, 1e-15);
        }
    }
    const double big[1] = {1e15};
    double h = 0.0;
    STEPAD(big, 1, h);
    EXPECT_EQ(h, 0.0);  // the grid there is 0.125: nothing of 0.01 is left
}

TEST(Quadrature, TablesAreTheSinglePrecisionNodesAndWeights) {
    double total = 0.0, density = 0.0;
    for (int k = 0; k < 40; ++k) density += std::exp(-0.5 * std::pow(-4.0 + k * 8.0 / 39.0, 2));
    for (int k = 0; k < 40; ++k) {
        const double q = -4.0 + k * 8.0 / 39.0;
        EXPECT_EQ(mvn::kNodeQ[k], static_cast<double>(static_cast<float>(q))) << k;
        const double w = std::exp(-0.5 * q * q) / density;
        EXPECT_NEAR(mvn::kNodeW[k], w, 0.6 * std::ldexp(std::abs(w), -23)) << k;  // the float of w
        EXPECT_EQ(mvn::kNodeW[k], static_cast<double>(static_cast<float>(mvn::kNodeW[k])));
        total += mvn::kNodeW[k];
    }
    EXPECT_EQ(mvn::kNodeQ[0], -4.0);
    EXPECT_EQ(mvn::kNodeQ[39], 4.0);
    EXPECT_NEAR(total, 1.0, 1e-6);
}

// The pattern probabilities of a fine rule: the trapezoidal rule with the
// exact normal density over [-9, 9] in 18,000 steps, accurate far beyond the
// 40-point rule.
void fine_expected(const double p[6], double e[8]) {
    const int steps = 18000;
    const double h = 18.0 / steps;
    for (int k = 0; k < 8; ++k) e[k] = 0.0;
    for (int j = 0; j <= steps; ++j) {
        const double q = -9.0 + j * h;
        const double w = h * std::exp(-0.5 * q * q) / std::sqrt(2.0 * std::acos(-1.0));
        double p1[3];
        for (int i = 0; i < 3; ++i) p1[i] = num2::DNORDF(-(p[3 + i] * q + p[i]));
        for (int k = 0; k < 8; ++k) {
            double f = w;
            for (int i = 0; i < 3; ++i) f *= MVN_PATTERNS[k + 8 * i] == 1.0 ? p1[i] : 1.0 - p1[i];
            e[k] += f;
        }
    }
}

// The model's pattern probabilities are trivariate normal orthant
// probabilities: the fine rule meets pmvnorm's to 1e-9, and the 40-point
// rule is off from pmvnorm's by its own error, its distance from the fine
// rule, which stays below 1e-4 for slopes up to 3 (2e-5 at most here).
TEST(Quadrature, PatternProbabilitiesMatchOrthantProbabilities) {
    const auto ref = rows("pattern_reference.txt");
    ASSERT_EQ(ref.size(), 8u);
    for (const auto& row : ref) {
        double p[6], want[8], e[8], fine[8];
        for (int i = 0; i < 6; ++i) p[i] = std::stod(row[static_cast<std::size_t>(i)]);
        for (int i = 0; i < 8; ++i) want[i] = std::stod(row[static_cast<std::size_t>(6 + i)]);
        mvn_expected(p, e);
        fine_expected(p, fine);
        double sum = 0.0;
        for (int i = 0; i < 8; ++i) {
            SCOPED_TRACE(row[0] + " " + row[3] + " pattern " + std::to_string(i + 1));
            EXPECT_NEAR(fine[i], want[i], 1e-9);
            const double own = std::abs(e[i] - fine[i]);
            EXPECT_NEAR(e[i], want[i], own + 2e-9);
            EXPECT_LT(own, 1e-4);
            sum += e[i];
        }
        EXPECT_NEAR(sum, 1.0, 1e-6);
    }
}

// Counts and pair correlations of the fit cases.
struct FitCase {
    int o[8];
    double r12, r13, r23;
};

const std::vector<FitCase> kFits = {
    {{30, 10, 12, 15, 9, 11, 13, 50}, 0.4, 0.35, 0.3},
    {{120, 35, 40, 52, 33, 41, 48, 131}, 0.45, 0.4, 0.5},
    {{25, 0, 14, 20, 10, 18, 0, 60}, 0.5, 0.3, 0.2},       // unobserved patterns
    {{5, 40, 38, 12, 42, 9, 11, 3}, -0.5, -0.45, 0.4},     // one negative pair
    {{60, 20, 22, 18, 19, 21, 17, 63}, 0.0, 0.3, 0.3},     // a zero correlation
    {{200, 3, 2, 4, 5, 3, 4, 190}, 0.98, 0.97, 0.99},      // loadings clamped
    {{10, 30, 5, 40, 35, 6, 33, 11}, -0.3, 0.2, -0.4},
    {{300, 120, 90, 60, 110, 80, 70, 400}, 0.35, 0.3, 0.25},
    {{1, 2, 3, 50, 4, 60, 70, 300}, 0.6, 0.5, 0.55},
    {{80, 5, 6, 9, 7, 10, 8, 5}, 0.3, 0.25, 0.35},         // skewed: many (1,1,1)
    // Misfitting triplets whose lowest minimum lies in the valley of a
    // growing slope or in another sign pattern than the start's (the
    // first: real personality items), with correlations of their signs.
    {{320, 623, 75, 277, 552, 423, 226, 401}, -0.45, 0.15, 0.1},
    {{222, 20, 984, 69, 291, 36, 1072, 203}, 0.1, 0.2, -0.1},
    {{456, 150, 431, 468, 474, 457, 121, 443}, -0.05, -0.05, 0.3},
    {{0, 0, 3, 2, 8, 2, 245, 240}, 0.3, 0.5, -0.2},
    {{32, 498, 28, 451, 352, 125, 397, 117}, -0.5, 0.1, 0.1},
    {{32, 0, 4, 0, 1148, 5, 796, 15}, 0.6, 0.3, 0.2},
};

int total(const FitCase& c) {
    int n = 0;
    for (int v : c.o) n += v;
    return n;
}

// Thresholds of items 1..3 from the counts, as the stage takes them.
void thresholds(const FitCase& c, double tau[3]) {
    const int n = total(c);
    for (int i = 0; i < 3; ++i) {
        int ones = 0;
        for (int p = 0; p < 8; ++p) ones += MVN_PATTERNS[p + 8 * i] == 1.0 ? c.o[p] : 0;
        tau[i] = num2::DNORIN(static_cast<double>(ones) / n);
    }
}

class MvnFixture : public testing::LibraryFixture {
protected:
    void reset_library() override {
        num2::reset_error_machinery();
        num2::reset_options();
    }
};

TEST_F(MvnFixture, ObjectiveTreatsEmptyPatternsAndZeroProbabilities) {
    // Item 1 can hardly say 1 (b1 = 40): the patterns with item 1 at 1 have
    // probability exactly 0, which counts as 1/N in the search objective.
    const double p[6] = {40.0, 0.1, -0.2, 0.0, 0.8, 0.6};
    double e[8];
    mvn_expected(p, e);
    EXPECT_EQ(e[0], 0.0);
    EXPECT_GT(e[4], 0.0);
    const int o[8] = {2, 0, 0, 0, 30, 20, 25, 23};
    const int n = 100;
    double f = 0.0;
    MVNFUN(std::vector<double>(p, p + 6), nodes(), weights(), patterns(), n, o, f);
    double s1 = 0.0, s2 = 0.0;
    for (int k = 0; k < 8; ++k) {
        s1 += o[k] * std::log(e[k] == 0.0 ? 1.0 / n : e[k]);
        if (o[k] > 0) s2 += o[k] * std::log(static_cast<double>(o[k]) / n);
    }
    EXPECT_TRUE(std::isfinite(f));  // no 0 ln 0 for the three unobserved patterns
    EXPECT_NEAR(f, -2.0 * (s1 - s2), 1e-9);
}

TEST(MvnStart, SignsClampAndZeroCorrelations) {
    const double tau[3] = {0.2, -0.3, 0.5};
    double p[6];
    mvn_start(0.4, 0.3, 0.6, tau, p);
    // Loading of item 1: sqrt(r12 r13 / r23).
    const double l1 = std::sqrt(0.4 * 0.3 / 0.6);
    EXPECT_DOUBLE_EQ(p[3], l1 / std::sqrt(1.0 - l1 * l1));
    EXPECT_DOUBLE_EQ(p[0], -0.2 / std::sqrt(1.0 - l1 * l1));
    // Item 1 positive, items 2 and 3 with the signs of r12 and r13: item 2
    // reverse-keyed, items 2 and 3 reverse-keyed, and a sign pattern that
    // no one-factor model gives (r23 has the wrong sign) all start there.
    const double r[3][3] = {{-0.4, 0.3, -0.6}, {-0.4, -0.3, 0.6}, {-0.4, 0.3, 0.6}};
    for (const auto& c : r) {
        mvn_start(c[0], c[1], c[2], tau, p);
        EXPECT_GT(p[3], 0.0);
        EXPECT_EQ(p[4] < 0.0, c[0] < 0.0);
        EXPECT_EQ(p[5] < 0.0, c[1] < 0.0);
        // The magnitudes do not depend on the signs.
        double q[6];
        mvn_start(std::abs(c[0]), std::abs(c[1]), std::abs(c[2]), tau, q);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(std::abs(p[3 + i]), q[3 + i]);
            EXPECT_EQ(p[i], q[i]);
        }
    }
    // Loading 0.9 * 0.9 / 0.5 > 1: clamped to 0.99 with its sign.
    mvn_start(0.9, 0.9, 0.5, tau, p);
    const double clamped = 0.99 / std::sqrt(1.0 - 0.99 * 0.99);
    EXPECT_DOUBLE_EQ(p[3], clamped);
    mvn_start(-0.9, 0.5, -0.9, tau, p);
    EXPECT_DOUBLE_EQ(p[4], -clamped);
    // One or two zero correlations: ratios 0, not 0/0, so slopes 0 and the
    // intercepts are the thresholds (the items independent).
    for (const auto& c : {std::array<double, 3>{0.0, 0.0, 0.3}, {0.5, 0.4, 0.0}, {0.0, -0.4, 0.0}}) {
        mvn_start(c[0], c[1], c[2], tau, p);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(p[3 + i], 0.0);
            EXPECT_EQ(p[i], -tau[i]);
        }
    }
    // The start reproduces each item's proportion of 1 within the
    // quadrature's error.
    const double taus[3] = {0.0, 0.6, -1.1};
    mvn_start(0.3, 0.4, 0.5, taus, p);
    double e[8];
    mvn_expected(p, e);
    for (int i = 0; i < 3; ++i) {
        double ones = 0.0;
        for (int k = 0; k < 8; ++k) ones += MVN_PATTERNS[k + 8 * i] == 1.0 ? e[k] : 0.0;
        EXPECT_NEAR(ones, num2::DNORDF(taus[i]), 1e-4) << i;
    }
}

TEST_F(MvnFixture, FitsAgreeWithTheReferenceAtTheirFinalParameters) {
    std::vector<MvnFit> fits;
    for (const FitCase& c : kFits) {
        double tau[3];
        thresholds(c, tau);
        fits.push_back(mvn_fit(c.o, total(c), tau, c.r12, c.r13, c.r23));
    }
    const std::string engine = kGolden + "engine_fits.txt";
    if (std::getenv("ORV_UPDATE_GOLDEN") != nullptr) {
        std::FILE* out = std::fopen(engine.c_str(), "w");
        ASSERT_NE(out, nullptr);
        for (std::size_t k = 0; k < kFits.size(); ++k) {
            for (int v : kFits[k].o) std::fprintf(out, "%d ", v);
            std::fprintf(out, "%d", total(kFits[k]));
            for (double v : fits[k].p) std::fprintf(out, " %.17g", v);
            std::fprintf(out, " %.17g\n", fits[k].g2);
        }
        std::fclose(out);
        GTEST_SKIP() << "engine_fits.txt written; run scripts/reference/trp_minimum.py fits";
    }
    const auto mine = rows("engine_fits.txt");
    const auto ref = rows("fit_reference.txt");
    ASSERT_EQ(mine.size(), kFits.size());
    ASSERT_EQ(ref.size(), kFits.size());
    for (std::size_t k = 0; k < kFits.size(); ++k) {
        SCOPED_TRACE(k);
        // The reference was made at these parameters.
        for (int i = 0; i < 6; ++i) EXPECT_NEAR(fits[k].p[i], std::stod(mine[k][static_cast<std::size_t>(9 + i)]), 1e-9);
        const double at = std::stod(ref[k][0]);
        const double best = std::stod(ref[k][1]);
        EXPECT_NEAR(fits[k].g2, std::max(at, 0.0), 1e-9 * std::max(1.0, at));
        // At the minimum found from many starts (an infimum where slopes
        // grow without end, as in case 8), never below it, reached by
        // searches that stop where the gradient is 0 or G2 cannot fall.
        EXPECT_NEAR(fits[k].g2, std::max(best, 0.0), 2e-3 + 1e-4 * best);
        EXPECT_GE(fits[k].g2, best - 1e-7);
        EXPECT_NE(fits[k].ended, MvnEnd::limit);
        EXPECT_GE(fits[k].searches, 1);
        EXPECT_LE(fits[k].searches, 45);
        // Where every slope stays below 3 the fit is a minimum inside: the
        // Hessian of finite differences is positive definite there and its
        // Newton step moves no parameter by more than the differences'
        // own error.  (A large slope's minimum is at its end, where the
        // differences see a step over the nodes.)
        bool inside = true;
        for (int i = 3; i < 6; ++i) inside = inside && std::abs(fits[k].p[i]) < 3.0;
        if (!inside || fits[k].g2 == 0.0) continue;
        double g[6], hinv[36];
        MVNOPT(std::span<const double>(fits[k].p, 6), total(kFits[k]), kFits[k].o, g, hinv);
        ASSERT_NE(hinv[0], SPDINC_FAILED);
        for (int i = 0; i < 6; ++i) {
            double step = 0.0;
            for (int j = 0; j < 6; ++j) step += hinv[i + 6 * j] * g[j];
            EXPECT_LT(std::abs(step), 1e-3) << i;
        }
    }
}

TEST(MvnMark, SinglePrecisionThresholdsAtOrAbove) {
    EXPECT_EQ(MVN_SUSPECT, 6.635000228881836);
    EXPECT_EQ(MVN_NOTED, 3.8410000801086426);
    EXPECT_STREQ(mvn_mark(static_cast<double>(6.635f)), "**");
    EXPECT_STREQ(mvn_mark(std::nextafter(static_cast<double>(6.635f), 0.0)), "* ");
    EXPECT_STREQ(mvn_mark(6.635), "* ");  // the double 6.635 lies below the widened constant
    EXPECT_STREQ(mvn_mark(static_cast<double>(3.841f)), "* ");
    EXPECT_STREQ(mvn_mark(3.841), "  ");
    EXPECT_STREQ(mvn_mark(0.0), "  ");
    EXPECT_STREQ(mvn_mark(std::numeric_limits<double>::quiet_NaN()), "  ");
}

TEST_F(MvnFixture, TripletLineAndCountsFromTheResponses) {
    open_report_unit("mvntrp");
    // 8 patterns repeated, plus subjects with other codes that fall in no
    // pattern but count in N.
    const FitCase& c = kFits[1];
    std::vector<double> x1, x2, x3;
    for (int p = 0; p < 8; ++p)
        for (int s = 0; s < c.o[p]; ++s) {
            x1.push_back(MVN_PATTERNS[p]);
            x2.push_back(MVN_PATTERNS[p + 8]);
            x3.push_back(MVN_PATTERNS[p + 16]);
        }
    double g2 = -1.0;
    MVNTRP(2, 5, 9, x1, x2, x3, c.r12, c.r13, c.r23, static_cast<int>(x1.size()), 11, g2);
    double tau[3];
    thresholds(c, tau);
    EXPECT_EQ(g2, mvn_fit(c.o, total(c), tau, c.r12, c.r13, c.r23).g2);

    x1.push_back(2.0), x2.push_back(1.0), x3.push_back(1.0);
    double g2b = -1.0;
    MVNTRP(2, 5, 10, x1, x2, x3, c.r12, c.r13, c.r23, static_cast<int>(x1.size()), 11, g2b);
    rt::close_unit(11);
    std::ifstream in(path_);
    std::string l1, l2;
    std::getline(in, l1);
    std::getline(in, l2);
    char want[64];
    std::snprintf(want, sizeof want, "  2   5   9   %10.4f%s", g2, mvn_mark(g2));
    EXPECT_EQ(l1, want);
    EXPECT_EQ(l2.substr(0, 14), "  2   5  10   ");
    EXPECT_NE(g2b, g2);  // N grew by one subject in no pattern
}

}  // namespace
}  // namespace orv::engine
