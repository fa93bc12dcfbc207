// Tetrachoric correlations at the edges, through the real program: jobs of
// two items whose 2 x 2 table is given by its counts.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "engine/stats/tetcor.h"
#include "support/engine_run.h"

namespace {

// A table as counted: n11 both items keyed, n10 only item 1, n01 only
// item 2, n00 neither.
struct Counts {
    int n11, n10, n01, n00;
};

class TetcorRun : public orv::testing::EngineRun {
protected:
    // Runs the job of the table (metric DC with the guessing parameters
    // GUESSING, else DI) and returns its exit status.
    int run_table(const Counts& t, const std::string& guessing = "") {
        std::string data;
        int id = 0;
        auto add = [&](const char* codes, int count) {
            for (int k = 0; k < count; ++k) {
                const std::string number = std::to_string(++id);
                data += std::string(7 - number.size(), ' ') + number + " " + codes + "\n";
            }
        };
        add("11", t.n11);
        add("10", t.n10);
        add("01", t.n01);
        add("00", t.n00);
        put(at("two.dat"), data);
        std::string metric = ">METRIC: DI RAW NS\n";
        if (!guessing.empty()) {
            metric = ">METRIC: DC RAW NS\n>CPARAM: two.cpr\n";
            put(at("two.cpr"), guessing + "\n");
        }
        put(at("job.in"), ">TITLE: two items\n>DATA: two.dat 2 " + std::to_string(id) +
                              "\n>OUTFILE: two.out SHORT\n" + metric +
                              ">MODEL: CMT 1 NOLABELS NOSORT\n>ROTATE: NONE\n>SCORE: NONE\n>PLOT: NONE\n"
                              ">TECHNICAL: .0001 200 .0001 200 T .2 ONE 120 T\n>OUTPUT: 1 COR\n"
                              ">FORMAT: (F7.0,1X,2F1.0)\n");
        return run("job.in");
    }

    // R(1, 2) of the .cor file.
    double r12() const {
        std::istringstream in(get(at("job.cor")));
        double r11 = 0, r12 = 0;
        in >> r11 >> r12;
        return r12;
    }

    // The text of the .frq field that follows LABEL (up to the next blank).
    std::string frq_field(const std::string& label) const {
        const std::string frq = get(at("job.frq"));
        const auto at = frq.find(label);
        if (at == std::string::npos) return "";
        std::istringstream in(frq.substr(at + label.size()));
        std::string field;
        in >> field;
        return field;
    }
};

// Chains of tables, each a subject more concordant than the one before (a
// subject moves from a cell of one item alone to "both" or "neither"),
// across tables with and without an empty cell: r never falls and keeps
// the sign of the association, and each job gives the value of the
// kernel that the exhaustive sweep of the unit tests checks.  (8, 6, 0, 1)
// gave 0.043 after 0.316, and (1, 98, 0, 101) 0.004 after 0.228.  In the
// last two chains the table with an empty cell takes the r of its
// neighbour without one (0.7181), which its own corrected table would
// put 0.002 on the wrong side of.
TEST_F(TetcorRun, MovesTowardConcordanceNeverLowerR) {
    const std::vector<std::vector<Counts>> chains = {
        {{6, 8, 0, 1}, {7, 7, 0, 1}, {8, 6, 0, 1}, {9, 5, 0, 1}},
        {{1, 99, 0, 100}, {1, 98, 0, 101}, {2, 97, 0, 101}, {2, 96, 0, 102}},
        // Negative association: an empty "both" that a subject fills.
        {{0, 9, 5, 1}, {1, 8, 5, 1}, {1, 8, 4, 2}},
        {{0, 100, 99, 1}, {0, 99, 99, 2}, {1, 98, 99, 2}},
        {{2, 1, 1, 5}, {2, 1, 0, 6}},
        {{1, 6, 2, 0}, {1, 5, 2, 1}},
    };
    for (const auto& chain : chains) {
        double before = -2.0;
        for (const Counts& t : chain) {
            SCOPED_TRACE(::testing::Message() << t.n11 << " " << t.n10 << " " << t.n01 << " " << t.n00);
            ASSERT_EQ(run_table(t), 0) << window_;
            const double r = r12();
            EXPECT_NEAR(r, orv::engine::tetrachoric_table(t.n11, t.n01, t.n10, t.n00), 1e-9);
            EXPECT_GE(r, before);
            EXPECT_GE(r * (double(t.n11) * t.n00 - double(t.n10) * t.n01), 0.0);
            before = r;
        }
    }
}

// A guessing correction that empties a cell exactly, on the counts and the
// parameters as written, cannot be made: the pair keeps its uncorrected
// r, with the warning in the report and on .frq.  A parameter a little
// smaller leaves a positive cell and corrects the pair.
TEST_F(TetcorRun, GuessingCorrectionThatEmptiesACellExactly) {
    struct Case {
        Counts t;
        std::string guessing;
        bool made;
    };
    const Case cases[] = {
        // c = 0.5 for item 2, which 8 have alone and 8 neither: 0.5 * 8 - 0.5 * 8.
        {{14, 10, 8, 8}, "0 0.5", false},
        // c = 0.1 with 9 n01 = n00, and c = 0.3 with 7 n01 = 3 n00.
        {{10, 5, 2, 18}, "0 0.1", false},
        {{10, 5, 3, 7}, "0 0.3", false},
        {{10, 5, 3, 7}, "0 0.29", true},
        // The empty cell's half subject makes 0.3 * 3.5 - 0.7 * 1.5 = 0:
        // the pair is not corrected, and neither is the bound that its
        // neighbours (10, 3, 1, 1), corrected to 0.723, would set.
        {{10, 3, 0, 2}, "0.7 0", false},
        // Both parameters: 0.7 * 0.6 * 3 - 0.4 * 0.7 * 3 - 0.3 * 0.6 * 3 +
        // 0.4 * 0.3 * 1 = 0 empties "both", where the proportions leave 6e-17.
        {{3, 3, 3, 1}, "0.4 0.3", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.guessing);
        ASSERT_EQ(run_table(c.t), 0) << window_;
        const double plain = r12();
        ASSERT_EQ(run_table(c.t, c.guessing), 0) << window_;
        const bool warned = get(at("two.out")).find("GUESSING CORRECTION OF VARIABLES   1 AND   2 CANNOT BE MADE") !=
                            std::string::npos;
        const bool noted = get(at("job.frq")).find("WARNING! Guessing correction cannot be made") != std::string::npos;
        EXPECT_EQ(warned, !c.made);
        EXPECT_EQ(noted, !c.made);
        if (c.made)
            EXPECT_GT(r12(), plain + 0.1);
        else
            EXPECT_EQ(r12(), plain);
    }
    ASSERT_EQ(run_table({14, 10, 8, 8}, "0 0.5"), 0);
    EXPECT_EQ(frq_field("r(tet) = "), "0.130");
}

// Values that do not fit their .frq field with all its decimals are written
// with fewer, so that a reader of the same format gets them back: r at or
// below -0.9995 as -1.00 (F5.3 has no room for -1.000), a count of 100,000
// as 100000.0 (F8.2).
TEST_F(TetcorRun, SideFileFieldsReadBackAtTheEdges) {
    auto expect_no_asterisks = [&] {
        EXPECT_EQ(get(at("job.frq")).find('*'), std::string::npos);
        EXPECT_EQ(get(at("job.ser")).find('*'), std::string::npos);
    };
    ASSERT_EQ(run_table({0, 5000, 5000, 0}), 0) << window_;
    EXPECT_LE(r12(), -0.9995);
    EXPECT_EQ(frq_field("r(tet) = "), "-1.00");
    EXPECT_EQ(frq_field("r(phi) = "), "-1.00");
    expect_no_asterisks();

    ASSERT_EQ(run_table({20, 100000, 30, 15}), 0) << window_;
    EXPECT_EQ(frq_field("\n1 "), "100000.0");
    expect_no_asterisks();
}

}  // namespace
