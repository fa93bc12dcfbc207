// POLCOR: polychoric correlations against polycor's two-step estimate, the
// boundary warnings, the category stops and thread-count independence.
// CTest label: threads
#include "engine/stats/polcor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "numlib/routines1/g01haf.h"
#include "runtime/io_error.h"
#include "runtime/units.h"
#include "support/files.h"
#include "support/library_fixture.h"

namespace orv::engine {
namespace {

// Each test writes its report to unit 11, opened on a file under tmp_ with Replace, so the report
// starts empty. report() hands back only the text written since the last call, which lets one test
// compare the reports of two runs.
class Polcor : public testing::LibraryFixture {
protected:
    void SetUp() override {
        LibraryFixture::SetUp();
        path_ = (tmp_ / "polcor.out").string();
        rt::open_unit_or_fail(kReport, path_, {rt::OpenStatus::Replace, false});
    }
    // The report so far; the unit starts a new, empty report.
    std::string report() {
        // The unit is closed before reading so the written text is in the file. Reopening it with
        // Replace empties the file, so the next call sees only later output.
        rt::close_unit(kReport);
        std::string text = orv::testing::read_file(path_);
        rt::open_unit_or_fail(kReport, path_, {rt::OpenStatus::Replace, false});
        return text;
    }
    static constexpr int kReport = 11;
};

// Two columns (lower-numbered variable first) holding TABLE: rows are
// categories of the first variable, coded ROWCODE, columns of the second.
std::vector<double> from_table(int rows, int cols, const std::vector<int>& table, const std::vector<double>& rowcode,
                               const std::vector<double>& colcode) {
    // Data are laid out column by column: all N values of the first variable, then all N of the
    // second. TABLE is read row-major at a*cols+b. For example, rows=2, cols=2, table {1,0,0,2}
    // with codes {u,v} and {c,d} gives first {u,v,v} and second {c,d,d}, returned as
    // {u,v,v,c,d,d}.
    std::vector<double> first, second;
    for (int a = 0; a < rows; ++a) {
        for (int b = 0; b < cols; ++b) {
            for (int s = 0; s < table[static_cast<std::size_t>(a * cols + b)]; ++s) {
                first.push_back(rowcode[static_cast<std::size_t>(a)]);
                second.push_back(colcode[static_cast<std::size_t>(b)]);
            }
        }
    }
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// Each data line holds rows, cols, the rows*cols counts, polycor's rho and a tighter value,
// checked at 2e-4 and 2e-6. R is 2x2 column-major: r[1] is R(2,1), r[2] is its mirror and r[0],
// r[3] are the unit diagonal.
TEST_F(Polcor, AgreesWithPolycorOnReferenceTables) {
    std::ifstream in(std::string(ORV_TEST_DATA_DIR) + "/engine/golden/polcor/polychor_reference.txt");
    ASSERT_TRUE(in);
    std::string line;
    int cases = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        int rows = 0, cols = 0;
        fields >> rows >> cols;
        std::vector<int> table(static_cast<std::size_t>(rows * cols));
        for (int& n : table) fields >> n;
        double rho = 0.0, tight = 0.0;
        fields >> rho >> tight;
        ASSERT_FALSE(fields.fail()) << line;
        // Uneven, unordered-looking codes: only their order may matter.
        const std::vector<double> rowcode{-2.5, 0.0, 0.25, 7.0}, colcode{1.0, 3.0, 4.5, 10.0, 11.0};
        std::vector<double> x = from_table(rows, cols, table, rowcode, colcode);
        const int n = static_cast<int>(x.size() / 2);
        // The -5 fill shows any entry POLCOR leaves unwritten.
        std::vector<double> r(4, -5.0);
        POLCOR(x, n, 2, r, kReport);
        SCOPED_TRACE(line);
        EXPECT_NEAR(r[1], tight, 2e-6);
        EXPECT_NEAR(r[1], rho, 2e-4);
        EXPECT_EQ(r[2], r[1]);
        EXPECT_EQ(r[0], 1.0);
        EXPECT_EQ(r[3], 1.0);
        // The one-pair entry gives the same value, naming the real pair.
        host_.records.clear();
        const std::span<const double> col(x);
        EXPECT_EQ(POLPAIR(col.first(static_cast<std::size_t>(n)), col.subspan(static_cast<std::size_t>(n)), n, kReport,
                          17, 9),
                  r[1]);
        EXPECT_EQ(host_.records,
                  std::vector<std::string>{"+                            Computing polychoric correlations for variables:  17   9"});
        ++cases;
    }
    EXPECT_EQ(cases, 6);
    // The reference tables end inside the search range, so no boundary warning reaches the report.
    EXPECT_EQ(report(), "");
}

TEST_F(Polcor, ConcordantAndDiscordantPairsStopAtTheBoundWithAWarning) {
    // Variable 3 repeats variable 1; variable 2 reverses it.
    std::vector<double> v1{1, 1, 2, 2, 3, 3, 3, 1, 2, 3};
    // Three variables of 10 subjects: v1, its reversal 4 - v1, and v1 again. Perfect agreement or
    // reversal drives each estimate to the search bound of ±0.9.
    std::vector<double> x = v1;
    for (double v : v1) x.push_back(4 - v);
    x.insert(x.end(), v1.begin(), v1.end());
    std::vector<double> r(9, 0.0);
    POLCOR(x, 10, 3, r, kReport);
    // R is 3x3 column-major, so index 1 is R(2,1), 2 is R(3,1), 5 is R(3,2) and 7 is R(2,3).
    EXPECT_EQ(r[1], -0.9);  // R(2,1)
    EXPECT_EQ(r[2], 0.9);   // R(3,1)
    EXPECT_EQ(r[5], -0.9);  // R(3,2)
    EXPECT_EQ(r[7], r[5]);
    EXPECT_EQ(report(),
              "                !!!WARNING: CORRELATION   2   1    AT BOUNDARY!!!\n"
              "                Held at the bound -0.900 of the search in [-0.9, 0.9]:\n"
              "                item 2 and item 1\n\n"
              "                !!!WARNING: CORRELATION   3   1    AT BOUNDARY!!!\n"
              "                Held at the bound 0.900 of the search in [-0.9, 0.9]:\n"
              "                item 3 and item 1\n\n"
              "                !!!WARNING: CORRELATION   3   2    AT BOUNDARY!!!\n"
              "                Held at the bound -0.900 of the search in [-0.9, 0.9]:\n"
              "                item 3 and item 2\n\n");
    // One progress record per pair: three pairs for three variables, the last naming 3 and 2.
    ASSERT_EQ(host_.records.size(), 3u);
    EXPECT_EQ(host_.records[2], "+                            Computing polychoric correlations for variables:   3   2");
}

TEST_F(Polcor, CategoryCountsOutsideTwoToFourteenStopTheRun) {
    struct Case {
        std::vector<double> second;  // variable 2 (variable 1 is fine)
        std::string message;         // empty: no stop
        int pauses;
    };
    std::vector<double> fifteen, fourteen_and_99, sixteen_and_99;
    for (int k = 1; k <= 15; ++k) fifteen.push_back(k);
    fourteen_and_99 = fifteen;
    fourteen_and_99.back() = 99.0;
    sixteen_and_99 = fifteen;
    sixteen_and_99.push_back(99.0);
    const std::vector<Case> cases{
        {{4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4}, "FATAL ERROR: VARIABLE   2 HAS NO VARIANCE", 0},
        // A largest value of 99 is no category.
        {{1, 99, 1, 99, 1, 99, 1, 99, 1, 99, 1, 99, 1, 99, 1}, "FATAL ERROR: VARIABLE   2 HAS NO VARIANCE", 0},
        {{1, 99, 100, 99, 1, 99, 1, 99, 1, 99, 1, 99, 1, 99, 1}, "", 0},
        {fourteen_and_99, "", 0},
        {fifteen, "FATAL ERROR: VARIABLE   2 HAS  15 CATEGORIES; AT MOST 14 ARE ALLOWED", 1},
    };
    for (const Case& c : cases) {
        host_.records.clear();
        host_.pauses = 0;
        const int n = static_cast<int>(c.second.size());
        std::vector<double> x;
        // Variable 1 cycles through 0, 1, 2, so only variable 2 can trigger a stop.
        for (int s = 0; s < n; ++s) x.push_back(s % 3);
        x.insert(x.end(), c.second.begin(), c.second.end());
        std::vector<double> r(4, 0.0);
        // An empty message means POLCOR must finish. The 1-and-99-with-100 case has 99 below the
        // largest value, so 99 counts as a category. The fourteen_and_99 case has 14 categories
        // once the largest value 99 is dropped.
        if (c.message.empty()) {
            EXPECT_NO_THROW(POLCOR(x, n, 2, r, kReport));
            EXPECT_EQ(r[0], 1.0);
            continue;
        }
        EXPECT_THROW(POLCOR(x, n, 2, r, kReport), rt::Stop);
        ASSERT_GE(host_.records.size(), 1u);
        EXPECT_EQ(host_.records[0], std::string(29, ' ') + c.message);
        // The no-variance stop pauses 0 times here and the category-count stop once.
        EXPECT_EQ(host_.pauses, c.pauses) << c.message;
        // The stop comes before any pair is estimated, so R keeps its zero fill.
        EXPECT_EQ(r, std::vector<double>(4, 0.0));  // stopped before any pair
    }
    // The one-pair entry names the real variable.
    host_.records.clear();
    std::vector<double> constant(15, 2.0);
    // The first column has 15 categories; its stop message carries the variable number 40 given to
    // POLPAIR.
    EXPECT_THROW(POLPAIR(fifteen, constant, 15, kReport, 40, 7), rt::Stop);
    EXPECT_EQ(host_.records.at(0), std::string(29, ' ') + "FATAL ERROR: VARIABLE  40 HAS  15 CATEGORIES; AT MOST 14 ARE ALLOWED");
}

TEST(Pollik, CellsWithoutProbabilityRuleOutRhoOnlyWhenObserved) {
    // Variable J has an empty category (equal thresholds): its cells have
    // probability 0.  Without subjects they add nothing; with subjects the
    // correlation is impossible.
    std::vector<double> t(30, 0.0);
    const double tj[] = {-999999.0, -0.5, -0.5, 999999.0}, ti[] = {-999999.0, 0.3, 999999.0};
    std::copy(std::begin(tj), std::end(tj), t.begin());
    std::copy(std::begin(ti), std::end(ti), t.begin() + 15);
    std::vector<int> n(225, 0), ncat{3, 2};
    const int counts[3][2] = {{10, 4}, {0, 0}, {6, 12}};
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 2; ++b) n[static_cast<std::size_t>(a + 15 * b)] = counts[a][b];
    // The -1 fill shows which cells POLLIK writes.
    std::vector<double> p(225, -1.0);
    double ll = 0.0;
    POLLIK(1, 0.4, 2, 1, 2, p, n, ncat, t, ll, 1);
    EXPECT_EQ(p[1], 0.0);
    EXPECT_EQ(p[16], 0.0);
    // The expected log-likelihood sums count times log(cell) over the nonzero cells only. Those
    // cells alone must total 1.
    double expected = 0.0, total = 0.0;
    for (int a : {0, 2})
        for (int b = 0; b < 2; ++b) {
            const double cell = p[static_cast<std::size_t>(a + 15 * b)];
            total += cell;
            expected += counts[a][b] * std::log(cell);
        }
    EXPECT_NEAR(total, 1.0, 1e-12);
    EXPECT_NEAR(ll, expected, 1e-12);

    // Three subjects in the zero-probability cell make the likelihood minus infinity. Every cell
    // is still computed, so q equals p.
    n[16] = 3;
    std::vector<double> q(225, -1.0);
    POLLIK(1, 0.4, 2, 1, 2, q, n, ncat, t, ll, 1);
    EXPECT_EQ(ll, -std::numeric_limits<double>::infinity());
    EXPECT_EQ(q, p);  // every cell is still filled
}

TEST(Pollik, CellsAreTheBivariateNormalDifferencesBitForBit) {
    // The outer thresholds take short cuts; every cell must still be the
    // difference of the routine's own corner values, for every sign of RHO.
    std::vector<double> t(30, 0.0);
    const double tj[] = {-999999.0, -2.1, -0.4, 0.0, 1.3, 999999.0}, ti[] = {-999999.0, -7.9, 0.3, 2.6, 999999.0};
    std::copy(std::begin(tj), std::end(tj), t.begin());
    std::copy(std::begin(ti), std::end(ti), t.begin() + 15);
    std::vector<int> n(225, 1), ncat{5, 4};
    // RHO runs over both ends ±1, signed zeros and values of size 1e-17, to cover each branch for
    // small or extreme correlations.
    for (double rho : {-1.0, -0.9, -0.5, -1e-17, -0.0, 0.0, 1e-17, 0.37, 0.9, 1.0}) {
        SCOPED_TRACE(rho);
        std::vector<double> p(225, -1.0);
        double ll = 0.0;
        POLLIK(1, rho, 2, 1, 2, p, n, ncat, t, ll, 1);
        auto g = [&](int a, int b) {
            int ifail = 0;
            return num1::G01HAF(tj[a], ti[b], rho, ifail);
        };
        // Every cell holds a subject: one without probability rules RHO out.
        double expected = 0.0;
        for (int a = 1; a <= 5; ++a)
            for (int b = 1; b <= 4; ++b) {
                // Each cell is found by inclusion-exclusion over its four corners of the bivariate
                // normal distribution function G01HAF, in this order of operations, so equality
                // can be exact. For example, cell (1,1) is g(1,1) - g(0,1) - g(1,0) + g(0,0).
                const double cell = ((g(a, b) - g(a - 1, b)) - g(a, b - 1)) + g(a - 1, b - 1);
                EXPECT_EQ(p[static_cast<std::size_t>(a - 1 + 15 * (b - 1))], cell) << a << " " << b;
                // With one subject per cell, any cell of probability 0 makes the total minus
                // infinity.
                expected += cell > 0.0 ? std::log(cell) : -std::numeric_limits<double>::infinity();
            }
        EXPECT_EQ(ll, expected);
    }
}

TEST_F(Polcor, ResultsAndRecordsDoNotDependOnTheThreadCount) {
    const int nsubj = 300, nvar = 9;
    std::vector<double> x(static_cast<std::size_t>(nsubj * nvar));
    unsigned state = 12345u;
    // A linear congruential generator with a fixed seed. It keeps bits 16 to 30 of the state,
    // giving 0..32767, so the data are the same on every run.
    auto next = [&] { return (state = state * 1103515245u + 12345u) >> 16 & 0x7FFF; };
    for (int s = 0; s < nsubj; ++s) {
        const double common = next() / 32768.0;
        for (int v = 0; v < nvar; ++v) {
            // Every third variable loads 0.8 on the shared term, the rest 0.3. ncat = 2 + v%5
            // gives 2 to 6 categories.
            const double score = (v % 3 == 0 ? 0.8 : 0.3) * common + (next() / 32768.0);
            const int ncat = 2 + v % 5;
            // score is below 1.8, so floor(score*ncat/1.8) lies in 0..ncat-1. For example, ncat=2
            // and score=1.2 give floor(1.33) = 1.
            x[static_cast<std::size_t>(s + nsubj * v)] = std::floor(score * ncat / 1.8);
        }
    }
    // The last variable repeats the first: one pair ends at the bound.
    std::copy_n(x.begin(), nsubj, x.end() - nsubj);
    std::vector<double> r1(static_cast<std::size_t>(nvar * nvar)), r8(r1.size());
    // The last argument is the thread count: one thread here, eight in the second run.
    POLCOR(x, nsubj, nvar, r1, kReport, 1);
    const auto records1 = host_.records;
    const std::string report1 = report();
    host_.records.clear();
    POLCOR(x, nsubj, nvar, r8, kReport, 8);
    EXPECT_EQ(r1, r8);
    EXPECT_EQ(host_.records, records1);
    // One progress record per pair: 9*8/2 = 36 records.
    EXPECT_EQ(records1.size(), static_cast<std::size_t>(nvar * (nvar - 1) / 2));
    // r1[8] is R(9,1), the variable repeating the first, held at the bound 0.9.
    EXPECT_EQ(r1[8], 0.9);
    EXPECT_NE(report1.find("CORRELATION   9   1    AT BOUNDARY"), std::string::npos);
    // report1 was taken through report(), which emptied the file, so this call returns only the
    // second run's text.
    EXPECT_EQ(report(), report1);
}

}  // namespace
}  // namespace orv::engine
