// Singular correlation matrices through the real program, each job in
// several orders of its items: squared multiple correlations always start
// the factor analysis, with one warning in the report that names the
// variables of the dependence; a job that cannot be done stops with status
// 1 and a message in the job's terms, never one of a library routine.
// Factors without variance keep their finite results with a warning where
// the solution is right, and stop Promax and factor scores.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "support/engine_run.h"
#include "support/files.h"

namespace {

using orv::testing::has;
using orv::testing::lines_of;

// How the last column is made from the items before it.
enum class Extra { None, Copy3, SumOf123, Total };

struct Case {
    const char* name;
    int items;  // generated items, before the extra column
    Extra extra;
    int nsubj;
    const char* metric;
    const char* model;
    const char* init;
    const char* score;
    int status;
    bool warns;         // the report warns of the singular matrix
    bool stop_names;    // the fatal stop names the variables
    int dependencies;   // the number the warning and the stop give
    // The variables named, as numbers in the generated order; none means
    // "All N variables are involved.".
    std::vector<int> involved;
    // Further window lines of the fatal stop, without their indentation.
    std::vector<std::string> stop;
};

// Integer scores 1..7 of two correlated factors, from a fixed generator.
std::vector<std::vector<int>> scores(int nsubj, int items, Extra extra) {
    std::uint64_t state = 0x2545F4914F6CDD1DULL + static_cast<std::uint64_t>(nsubj * 131 + items);
    auto uniform = [&state] {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return (static_cast<double>(state >> 11) + 0.5) / 9007199254740992.0;
    };
    auto normal = [&] { return std::sqrt(-2.0 * std::log(uniform())) * std::cos(6.283185307179586 * uniform()); };
    std::vector<std::vector<int>> rows;
    for (int s = 0; s < nsubj; ++s) {
        const double f = normal(), g = 0.5 * f + 0.8 * normal();
        std::vector<int> row;
        for (int j = 0; j < items; ++j) {
            const double v = 4.0 + 1.2 * (j % 2 == 0 ? f : g) + normal();
            row.push_back(static_cast<int>(std::lround(std::fmin(7.0, std::fmax(1.0, v)))));
        }
        // Two subjects must differ on every item.
        if (nsubj == 2 && s == 1)
            for (int j = 0; j < items; ++j) row[j] = rows[0][j] % 7 + 1;
        int total = 0;
        for (int v : row) total += v;
        if (extra == Extra::Copy3) row.push_back(row[2]);
        if (extra == Extra::SumOf123) row.push_back(row[0] + row[1] + row[2]);
        if (extra == Extra::Total) row.push_back(total);
        rows.push_back(row);
    }
    return rows;
}

// Item orders: as made, reversed, and odd positions before even ones.
// Column c of an order holds item order[c] (from 0).
std::vector<std::vector<int>> orders(int n) {
    std::vector<int> same, reversed, interleaved;
    for (int c = 0; c < n; ++c) {
        same.push_back(c);
        reversed.push_back(n - 1 - c);
    }
    for (int start : {1, 0})
        for (int c = start; c < n; c += 2) interleaved.push_back(c);
    return {same, reversed, interleaved};
}

class SingularRun : public orv::testing::EngineRun {
protected:
    // The job of case C with its items in ORDER; returns the exit status.
    int run_case(const Case& c, const std::vector<int>& order) {
        const std::vector<std::vector<int>> rows = scores(c.nsubj, c.items, c.extra);
        std::string data;
        char field[32];
        for (std::size_t s = 0; s < rows.size(); ++s) {
            std::snprintf(field, sizeof field, "%6zu", s + 1);
            data += field;
            for (int item : order) {
                std::snprintf(field, sizeof field, "%4d", rows[s][static_cast<std::size_t>(item)]);
                data += field;
            }
            data += "\n";
        }
        const std::string nvar = std::to_string(order.size());
        put(at("s.dat"), data);
        put(at("s.in"), ">TITLE: singular\n>DATA: s.dat " + nvar + " " + std::to_string(c.nsubj) +
                            "\n>OUTFILE: s.out LONG\n>METRIC: " + c.metric + " RAW NOSMOOTH\n>MODEL: " + c.model +
                            " NOLABELS NOSORT\n>ROTATE: VARIMAX\n>SCORE: " + c.score +
                            "\n>PLOT: NONE\n>TECHNICAL: .0001 200 .0001 500 T .2 " + c.init +
                            " 120 F\n>FORMAT: (F6.0," + nvar + "F4.0)\n");
        return run("s.in");
    }
};

TEST_F(SingularRun, SquaredMultipleCorrelationsWarnAndImpossibleJobsSayWhy) {
    const std::string warning = "          ****WARNING !!! THE CORRELATION MATRIX IS SINGULAR ****";
    const std::string regression = "FATAL ERROR: The correlation matrix cannot be inverted: no regression factor scores";
    const std::vector<Case> cases{
        {"repeated item", 8, Extra::Copy3, 200, "CO", "PFA 2", "SMC", "NOSCORE", 0, true, false, 1, {3, 9}, {}},
        {"repeated item among many", 60, Extra::Copy3, 300, "CO", "PFA 2", "SMC", "NOSCORE", 0, true, false, 1,
         {3, 61}, {}},
        {"sum of three items", 8, Extra::SumOf123, 200, "CO", "PFA 2", "SMC", "NOSCORE", 0, true, false, 1,
         {1, 2, 3, 9}, {}},
        {"total beside its items", 8, Extra::Total, 200, "CO", "PFA 2", "SMC", "NOSCORE", 0, true, false, 1, {}, {}},
        {"fewer subjects than items", 10, Extra::None, 6, "CO", "PFA 2", "SMC", "NOSCORE", 0, true, false, 5, {}, {}},
        {"ipsatized", 8, Extra::None, 200, "IP", "PFA 2", "SMC", "NOSCORE", 0, true, false, 1, {}, {}},
        {"ipsatized, regression scores", 8, Extra::None, 200, "IP", "PFA 2", "SMC", "REG", 1, true, true, 1, {},
         {regression, "Leave out any one of the variables involved, or choose NOSCORE on >SCORE:."}},
        {"ipsatized, Bartlett scores", 8, Extra::None, 200, "IP", "PFA 2", "SMC", "BART", 1, true, false, 1, {},
         {"no Bartlett factor scores", "Ask for fewer factors on >MODEL:, or choose NOSCORE on >SCORE:."}},
        {"repeated item, regression scores", 8, Extra::Copy3, 200, "CO", "PCA 2", "ONE", "REG", 1, false, true, 1,
         {3, 9}, {regression, "Leave out any one of the variables involved, or choose BART or NOSCORE on >SCORE:."}},
        {"fewer subjects than items, regression scores", 10, Extra::None, 6, "CO", "PFA 2", "ONE", "REG", 1, false,
         true, 5, {}, {regression, "The data of 6 subjects span at most 5 dimensions.",
                       "Score more subjects than variables, or choose NOSCORE on >SCORE:."}},
        {"fewer subjects than items, Bartlett scores", 10, Extra::None, 6, "CO", "PFA 2", "SMC", "BART", 1, true,
         false, 5, {},
         {"no Bartlett factor scores", "Ask for fewer factors on >MODEL:, or choose NOSCORE on >SCORE:."}},
        {"as many factors as items", 4, Extra::None, 200, "CO", "PFA 4", "SMC", "NOSCORE", 1, false, false, 0, {},
         {"FATAL ERROR: A factor analysis of 4 variables can extract at most 3 factors:",
          "each variable keeps a part of its own.", "Ask for fewer factors on >MODEL:, or for components (PCA)."}},
        {"more components than dimensions", 8, Extra::Copy3, 200, "CO", "PCA 9", "ONE", "NOSCORE", 1, false, true, 1,
         {3, 9},
         {"FATAL ERROR: 9 components cannot be extracted: the correlation matrix", "has only 8 eigenvalues above zero.",
          "Ask for at most 8 components on >MODEL:."}},
        {"more components than subjects", 25, Extra::None, 2, "CO", "PCA 20", "ONE", "NOSCORE", 1, false, true, 24,
         {},
         {"FATAL ERROR: 20 components cannot be extracted: the correlation matrix",
          "has only 1 eigenvalue above zero.", "The data of 2 subjects span at most 1 dimension.",
          "Ask for at most 1 component on >MODEL:."}},
    };
    const std::string indent(28, ' ');
    for (const Case& c : cases) {
        const int nvar = c.items + (c.extra == Extra::None ? 0 : 1);
        for (const std::vector<int>& order : orders(nvar)) {
            std::string shown;
            for (int item : order) shown += " " + std::to_string(item + 1);
            SCOPED_TRACE(std::string(c.name) + ", items" + shown);
            EXPECT_EQ(run_case(c, order), c.status) << window_;
            EXPECT_EQ(has(window_, "Finished"), c.status == 0) << window_;
            // No library routine's message: neither library's prefix.
            EXPECT_FALSE(has(window_, "\n***") || has(window_, "ABNORMAL EXIT") || has(window_, "ERROR 100"))
                << window_;
            for (const std::string& line : c.stop) EXPECT_TRUE(has(window_, "\n" + indent + line + "\n")) << line;

            // The dependencies and the variables named, where the order put
            // them, ascending.
            char field[32];
            std::snprintf(field, sizeof field, "%5d", c.dependencies);
            const std::string dependencies = field;
            std::string named = "All " + std::to_string(nvar) + " variables are involved.";
            if (!c.involved.empty()) {
                std::vector<bool> in(static_cast<std::size_t>(nvar), false);
                for (int v : c.involved) in[static_cast<std::size_t>(v - 1)] = true;
                named = "Variables involved:";
                for (int col = 0; col < nvar; ++col)
                    if (in[static_cast<std::size_t>(order[static_cast<std::size_t>(col)])]) {
                        std::snprintf(field, sizeof field, "%5d", col + 1);
                        named += field;
                    }
            }
            if (c.stop_names) {
                EXPECT_TRUE(has(window_, "\n" + indent + "Linear dependencies among the variables:" +
                                             dependencies + "\n" + indent + named + "\n"))
                    << window_;
            }

            const std::vector<std::string> report = lines_of(get(at("s.out")));
            std::size_t warnings = 0, first = 0;
            for (std::size_t i = 0; i < report.size(); ++i)
                if (report[i] == warning && warnings++ == 0) first = i;
            EXPECT_EQ(warnings, c.warns ? 1u : 0u);
            if (!c.warns || warnings == 0) continue;
            if (first + 3 >= report.size()) {
                ADD_FAILURE() << "the warning ends the report";
                continue;
            }
            EXPECT_EQ(report[first + 1], "          Linear dependencies among the variables:" + dependencies);
            EXPECT_EQ(report[first + 2], "          " + named);
            // The ridge: 1 / ((NVAR - 1) 100000), whatever the largest
            // eigenvalue.
            std::snprintf(field, sizeof field, "%10.3E", 1.0 / ((nvar - 1) * 100000.0));
            EXPECT_EQ(report[first + 3], "          Squared multiple correlations taken with" + std::string(field) +
                                             " added to the diagonal");
        }
    }
}

// Jobs at the edge of what a factor analysis can give, each a table row
// of its files, its job lines and what the run must show.
struct Edge {
    const char* name;
    std::string data;    // the data file d.dat
    std::string lines;   // the job from >METRIC: on, >TITLE: to >OUTFILE: made here
    int nvar;
    int nsubj;
    int status;
    std::vector<std::string> window;  // window lines, without their indentation
    std::vector<std::string> report;  // report records, whole
};

std::string cor_lines(const std::string& model, const std::string& init, const std::string& rotate) {
    return ">METRIC: CO COR NOSMOOTH\n>MODEL: " + model + " NOLABELS NOSORT\n>ROTATE: " + rotate +
           "\n>SCORE: NONE\n>PLOT: NONE\n>TECHNICAL: .0001 200 .0001 200 F .2 " + init + " 120 F\n>FORMAT: (F4.0)\n";
}

// Scores 1 or 3 of 8 subjects on 4 items whose correlations are 0 (columns
// of a Hadamard matrix): rounding leaves the factors some 1e-17 of
// variance.
std::string uncorrelated_scores() {
    std::string data;
    for (int s = 0; s < 8; ++s) {
        data += std::to_string(s + 1);
        for (int column : {1, 2, 4, 7}) data += std::popcount(static_cast<unsigned>(s & column)) % 2 == 0 ? " 3" : " 1";
        data += "\n";
    }
    return data;
}

TEST_F(SingularRun, FactorsWithoutVarianceAreKeptWhereTheResultIsRight) {
    const std::string identity = "1 0 0 0\n0 1 0 0\n0 0 1 0\n0 0 0 1\n";
    const std::string equal = "1 .9 .9 .9\n.9 1 .9 .9\n.9 .9 1 .9\n.9 .9 .9 1\n";
    const std::string ones = "1 1 1 1\n1 1 1 1\n1 1 1 1\n1 1 1 1\n";
    const auto empty = [](int k) {
        return "          ****WARNING !!! FACTOR    " + std::to_string(k) + " EXPLAINS NO VARIANCE ****";
    };
    const std::vector<Edge> cases{
        // One variable four times: one component, the whole variance.
        {"all ones, one component", ones, cor_lines("PCA 1", "ONE", "VARIMAX"), 4, 100, 0, {"Finished"},
         {" 1    1.000", " 4    1.000", "GFI = 1.0000"}},
        {"identity, two factors", identity, cor_lines("PFA 2", "SMC", "OBLIMIN 0"), 4, 100, 0, {"Finished"},
         {" 2    0.000   0.000", empty(1), empty(2), "      0.00    0.00    0.00    0.00", "GFI = 1.0000"}},
        {"identity, one variable", "1\n", cor_lines("PFA 1", "HIR", "NONE"), 1, 100, 0, {"Finished"},
         {" 1    0.000", empty(1)}},
        {"equal correlations, three factors", equal, cor_lines("PFA 3", "SMC", "VARIMAX"), 4, 100, 0, {"Finished"},
         {" 1    0.949   0.000   0.000", empty(2), empty(3), "      0.90    0.90    0.90    0.90"}},
        {"equal correlations, three factors, Promax", equal, cor_lines("PFA 3", "HIR", "PROMAX 3"), 4, 100, 1,
         {"FATAL ERROR: The factors' loadings are linearly dependent: no Promax target fit.",
          "Leave out factors that the others determine, or choose another rotation."},
         {empty(2), empty(3)}},
        // The largest power leaves a target of the purest variable of
        // each factor, here two rows of one direction.
        {"Promax target of one direction", " -0.3  0.9\n  0.5 -0.3\n -0.5  0.3\n  0.6  0.8\n",
         ">METRIC: CO FLD1 NOSMOOTH\n>MODEL: ROT 2 NOLABELS NOSORT\n>ROTATE: PROMAX 100000\n>SCORE: NONE\n"
         ">PLOT: NONE\n>TECHNICAL: .0001 200 .0001 200 F .2 ONE 120 F\n>FORMAT: (2F5.1)\n",
         4, 100, 1,
         {"FATAL ERROR: The Promax target does not tell the factors apart: no Promax rotation.",
          "Ask for fewer factors, or choose another power or rotation."},
         {}},
        {"uncorrelated items, Bartlett scores", uncorrelated_scores(),
         ">METRIC: CO RAW NOSMOOTH\n>MODEL: PFA 2 NOLABELS NOSORT\n>ROTATE: VARIMAX\n>SCORE: BART\n>PLOT: NONE\n"
         ">TECHNICAL: .0001 200 .0001 200 F .2 SMC 120 F\n>FORMAT: (F1.0,4F2.0)\n",
         4, 8, 1,
         {"FATAL ERROR: The factors cannot be told apart: no Bartlett factor scores",
          "Weighted by 1/(1 - communality) of each variable, their loadings are",
          "linearly dependent, as where a factor explains no variance.",
          "Ask for fewer factors on >MODEL:, or choose NOSCORE on >SCORE:."},
         {empty(1), empty(2)}},
    };
    const std::string indent(28, ' ');
    for (const Edge& c : cases) {
        SCOPED_TRACE(c.name);
        put(at("d.dat"), c.data);
        put(at("e.in"), ">TITLE: edge\n>DATA: d.dat " + std::to_string(c.nvar) + " " + std::to_string(c.nsubj) +
                            "\n>OUTFILE: e.out LONG\n" + c.lines);
        EXPECT_EQ(run("e.in"), c.status) << window_;
        EXPECT_FALSE(has(window_, "\n***") || has(window_, "ERROR 100")) << window_;
        for (const std::string& line : c.window) EXPECT_TRUE(has(window_, "\n" + indent + line + "\n")) << line;
        const std::vector<std::string> report = lines_of(get(at("e.out")));
        for (const std::string& record : c.report)
            EXPECT_NE(std::find(report.begin(), report.end(), record), report.end()) << record;
        // Only factors without variance are named.
        std::size_t named = 0;
        for (const std::string& record : report) named += has(record, "EXPLAINS NO VARIANCE");
        std::size_t expected = 0;
        for (const std::string& record : c.report) expected += has(record, "EXPLAINS NO VARIANCE");
        EXPECT_EQ(named, expected);
    }
}

}  // namespace
