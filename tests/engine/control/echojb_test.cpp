// The report head: title block, command listing, MODEL and TECHNICAL
// PARAMETERS blocks.  The golden heads were checked line by line against the
// record layouts and reproduced by a gfortran program with the same formats.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "engine/control/echojb.h"
#include "engine/control/jobset.h"
#include "engine/common/units.h"
#include "runtime/units.h"
#include "support/files.h"
#include "support/library_fixture.h"

namespace orv::engine {
namespace {

namespace fs = std::filesystem;
using orv::testing::read_file;

// A job with these words and counts and JOBSET's own technical defaults.
JOBSET job_of(const std::string& LABOPT, const std::string& SMOOPT, const std::string& METRIC, int NFAC,
              const std::string& MODTYP, const std::string& SCRMTH, int NSUBJ, int NVAR, const std::string& ROTNAM) {
    // Starts from JOBSET's own defaults and sets only the nine words and counts passed in, so
    // every technical field the cases do not touch keeps its default.
    JOBSET job;
    job.LABOPT = LABOPT;
    job.SMOOPT = SMOOPT;
    job.METRIC = METRIC;
    job.NFAC = NFAC;
    job.MODTYP = MODTYP;
    job.SCRMTH = SCRMTH;
    job.NSUBJ = NSUBJ;
    job.NVAR = NVAR;
    job.ROTNAM = ROTNAM;
    return job;
}

// The job the cases start from.
JOBSET plain_job() { return job_of("NOLABELS", "NS", "CO", 2, "PFA", "REG", 200, 5, "Varimax"); }

using orv::testing::lines_of;

// Each test gets its own scratch directory. head() writes a whole report head from one JOBSET and
// one command file, and listing() and model() cut the blocks they check out of that report.
class EchojbTest : public orv::testing::LibraryFixture {
protected:
    // Writes a command file into the scratch directory and returns its path.
    std::string job_file(const std::string& text) {
        // The name is fixed, so each call overwrites the last command file. This works because
        // head() has read it before the next job_file call.
        const std::string path = dir_ + "/job.in";
        orv::testing::write_file(path, text);
        return path;
    }
    // Runs ECHOJB on the command file `job` and returns the report.
    std::string head(const JOBSET& h, const std::string& job) {
        // The command file must already exist (Old). The report is opened with Replace, so every
        // call starts from an empty report.
        rt::open_unit_or_fail(LUJOB, job, {rt::OpenStatus::Old, true});
        const std::string report = dir_ + "/report.out";
        rt::open_unit_or_fail(LURPT, report, {rt::OpenStatus::Replace, false});
        ECHOJB(h);
        // Both units are closed before returning, so the next call in the same test can open them
        // again.
        rt::close_unit(LURPT);
        rt::close_unit(LUJOB);
        return read_file(report);
    }
    std::string fixture(const std::string& name) { return std::string(ORV_TEST_DATA_DIR) + "/engine/jobs/" + name; }
    // The command-listing records of a head: between the blank after the
    // listing's rule and the four closing empty records.
    static std::vector<std::string> listing(const std::string& report) {
        // Expects both rules in the report. It skips the listing's rule and the blank after it,
        // and drops the four empty records before the MODEL rule. For example, with the listing
        // rule at 10 and the MODEL rule at 20, it returns records 12 to 15.
        const auto lines = lines_of(report);
        std::size_t first = 0;
        while (first < lines.size() && lines[first].rfind("0===========COMMAND LISTING", 0) != 0) ++first;
        std::size_t end = first;
        while (end < lines.size() && lines[end].rfind("0==================MODEL", 0) != 0) ++end;
        // The iterator offsets are cast to long, the signed difference type that vector iterators
        // take.
        return {lines.begin() + static_cast<long>(first) + 2, lines.begin() + static_cast<long>(end) - 4};
    }
    // The records of the MODEL block from the model line to the empty one.
    static std::vector<std::string> model(const std::string& report) {
        // first + 2 skips the MODEL rule and the record after it. Collection stops at the first
        // empty record or at the end of the report.
        const auto lines = lines_of(report);
        std::size_t first = 0;
        while (first < lines.size() && lines[first].rfind("0==================MODEL", 0) != 0) ++first;
        std::vector<std::string> out;
        for (std::size_t i = first + 2; i < lines.size() && !lines[i].empty(); ++i) out.push_back(lines[i]);
        return out;
    }

    // tmp_ is declared before dir_, so it is built first and dir_ can take its path.
    orv::testing::TempDir tmp_{"orv_echojb"};
    std::string dir_ = tmp_.string();
};

// Four jobs covering different metrics, models and rotations must produce their golden heads byte
// for byte.
TEST_F(EchojbTest, GoldenHeads) {
    struct Case {
        const char* golden;
        const char* job;  // fixture under tests/engine/jobs
        JOBSET head;
    };
    // Besides the words, these override technical defaults, so the golden shows those fields with
    // non-default values.
    JOBSET di = job_of("LABELS", "SM", "DI", 3, "PFA", "NOSCORE", 500, 10, "Promax");
    di.ROT_EPS = 0.00001;
    di.RNDSTRTS = "F";
    di.HYPER_WIDTH = 0.15;
    JOBSET trp = job_of("LABELS", "PS", "OR", 2, "TRP", "NONE", 300, 6, "None");
    trp.COMP_EPS = 0.001;
    trp.MAXIT = 50;
    trp.ROT_MAXIT = 100;
    trp.RNDSTRTS = "X";
    trp.HYPER_WIDTH = 0.1;
    // NSUBJ is 0 here, so the head is checked with no subjects.
    const JOBSET rot = job_of("NOLABELS", "NS", "CO", 2, "ROT", "NONE", 0, 4, "Oblimin");
    for (const Case& c : {Case{"echojb_pfa_co.txt", "echo_pfa_co.in", plain_job()},
                          Case{"echojb_di_labels.txt", "echo_di_labels.in", di},
                          Case{"echojb_trp_or.txt", "echo_trp_or.in", trp},
                          Case{"echojb_rot_fld2.txt", "echo_rot_fld2.in", rot}}) {
        SCOPED_TRACE(c.golden);
        const std::string expected = read_file(std::string(ORV_TEST_DATA_DIR) + "/engine/golden/" + c.golden);
        // An empty golden fails here instead of being compared with a report.
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(head(c.head, fixture(c.job)), expected);
    }
}

TEST_F(EchojbTest, ListingStopLines) {
    const std::string pad200 = std::string(200, ' ');
    // Pads with blanks or cuts to the 200-character listing record. For example, ">TITLE: t" (9
    // characters) becomes itself followed by 191 blanks.
    auto a200 = [&](const std::string& s) { return (s + pad200).substr(0, 200); };
    struct Case {
        const char* what;
        std::string labopt, text;
        std::vector<std::string> expected;
    };
    // Each case names the LABOPT word and the command text, and gives the listing records
    // expected. The ">LABELS: Label names . . . " entries are compared as they stand, unpadded.
    const std::vector<Case> cases = {
        {"NOLABELS stops after >FORMAT:", "NOLABELS", ">TITLE: t\n>FORMAT: (F1.0)\n>LABELS: a b\n",
         {a200(">TITLE: t"), a200(">FORMAT: (F1.0)")}},
        {"LABELS goes on to >LABELS:", "LABELS", ">FORMAT: (F1.0)\n>LABELS: a b\nafter\n",
         {a200(">FORMAT: (F1.0)"), ">LABELS: Label names . . . "}},
        {"lower-case >format: does not stop", "NOLABELS", ">format: (F1.0)\n>FORMAT: (F2.0)\n",
         {a200(">format: (F1.0)"), a200(">FORMAT: (F2.0)")}},
        {">FORMAT only in column 1", "NOLABELS", " >FORMAT: x\n>FORMAT: y\n", {a200(" >FORMAT: x"), a200(">FORMAT: y")}},
        {"another labels word runs to >LABEL", "SOMETHING", ">FORMAT: (F1.0)\n>LABELX\n",
         {a200(">FORMAT: (F1.0)"), ">LABELS: Label names . . . "}},
        {"end of file ends the listing quietly", "SOMETHING", ">TITLE: t\n>FORMAT: (F1.0)",
         {a200(">TITLE: t"), a200(">FORMAT: (F1.0)")}},
        {"CR LF lines", "NOLABELS", ">TITLE: t\r\n>FORMAT: (F1.0)\r\n", {a200(">TITLE: t"), a200(">FORMAT: (F1.0)")}},
        {"long lines cut at 200", "NOLABELS", std::string(">TITLE: ") + std::string(250, 'x') + "\n>FORMAT: f\n",
         {(">TITLE: " + std::string(250, 'x')).substr(0, 200), a200(">FORMAT: f")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        JOBSET h = plain_job();
        // Only LABOPT varies. It decides whether the listing stops at >FORMAT: or runs on to a
        // >LABELS line.
        h.LABOPT = c.labopt;
        EXPECT_EQ(listing(head(h, job_file(c.text))), c.expected);
        EXPECT_TRUE(host_.records.empty());
    }
}

TEST_F(EchojbTest, ListingEchoesAtMostHundredLines) {
    // 120 comment lines come before >FORMAT:, so a listing without a cap would hold all 120 of
    // them.
    std::string text;
    for (int i = 1; i <= 120; ++i) text += "* line " + std::to_string(i) + "\n";
    text += ">FORMAT: (F1.0)\n";
    const auto lines = listing(head(plain_job(), job_file(text)));
    ASSERT_EQ(lines.size(), 100u);
    EXPECT_EQ(lines.back().substr(0, 10), "* line 100");
}

TEST_F(EchojbTest, ModelBlockByJob) {
    struct Case {
        const char* what;
        std::string metric, model, scrmth, smoopt;
        int nfac;
        std::vector<std::string> expected;  // model line .. correlation line, fields trimmed
    };
    const std::vector<Case> cases = {
        {"PCA with Bartlett scores", "CO", "PCA", "BART", "SM", 2,
         {"Model = Principal Components Analysis", "Variables are coded: Continuous", "The correlation matrix is: Smoothed",
          "Factor Scores are: Bartlett Method", "Correlations are Pearson Product Moments"}},
        {"CO with NOSCORE says None", "CO", "PFA", "NOSCORE", "NS", 1,
         {"Model = Principal Factor Analysis", "Variables are coded: Continuous",
          "The correlation matrix is: Unsmoothed", "Factor Scores are: None",
          "Correlations are Pearson Product Moments"}},
        {"IP has no score line", "IP", "PFA", "REG", "NS", 2,
         {"Model = Principal Factor Analysis", "Variables are coded: Ipsatized",
          "The correlation matrix is: Unsmoothed", "Correlations are Pearson Product Moments"}},
        {"DC", "DC", "PFA", "REG", "SM", 2,
         {"Model = Principal Factor Analysis", "Variables are coded: Dichotomous",
          "The correlation matrix is: Smoothed", "Correlations are tetrachorics corrected for guessing"}},
        {"CD", "CD", "PCA", "REG", "NS", 3,
         {"Model = Principal Components Analysis", "Variables are coded: Continous -> Dichotomous",
          "The correlation matrix is: Unsmoothed", "Correlations are tetrachorics"}},
        {"CMT writes no model line", "DI", "CMT", "REG", "NS", 2,
         {"Variables are coded: Dichotomous", "The correlation matrix is: Unsmoothed", "Correlations are tetrachorics"}},
        {"PFA with no factors writes no model line", "OR", "PFA", "REG", "NS", 0,
         {"Variables are coded: Ordered", "The correlation matrix is: Unsmoothed", "Correlations are polychorics"}},
        {"TRP writes its line with factors too", "OR", "TRP", "REG", "NS", 3,
         {"Model = Test of underlying multivariate normality", "Variables are coded: Ordered",
          "The correlation matrix is: Unsmoothed", "Correlations are polychorics"}},
        {"unknown score word leaves a blank score text", "CO", "PFA", "SCORES", "NS", 2,
         {"Model = Principal Factor Analysis", "Variables are coded: Continuous",
          "The correlation matrix is: Unsmoothed", "Factor Scores are:", "Correlations are Pearson Product Moments"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case changes only the words and factor count that the MODEL block depends on.
        JOBSET h = plain_job();
        h.METRIC = c.metric;
        h.MODTYP = c.model;
        h.SCRMTH = c.scrmth;
        h.SMOOPT = c.smoopt;
        h.NFAC = c.nfac;
        std::vector<std::string> got;
        // A command file holding only >FORMAT: ends the listing at once under NOLABELS, so the
        // case's settings alone shape the MODEL block.
        for (std::string line : model(head(h, job_file(">FORMAT: (F1.0)\n")))) {
            // Count and rotation lines are left out, so each case checks only the model, coding,
            // smoothing, score and correlation lines.
            if (line.rfind("Number of", 0) == 0 || line.rfind("The rotation", 0) == 0) continue;
            // Trims trailing blanks, so "Factor Scores are:" with blanks after it compares as
            // "Factor Scores are:". A line of blanks becomes empty.
            got.push_back(line.substr(0, line.find_last_not_of(' ') + 1));
        }
        EXPECT_EQ(got, c.expected);
    }
}

// A number too wide for its field is echoed in full, in the columns it
// needs, never as asterisks.
TEST_F(EchojbTest, TechnicalFieldsOverflowAndRotationStart) {
    // Values are chosen so that some fields need more columns than usual: 1.5 and 12345 for
    // communality, 1234567 subjects.
    JOBSET h = plain_job();
    h.COMP_EPS = 1.5;
    h.MAXIT = 12345;
    h.ROT_EPS = 0.125;
    h.RNDSTRTS = "F";
    h.HYPER_WIDTH = 0.0625;
    h.NSUBJ = 1234567;
    // Each expected line below must appear somewhere in the report. "=12345" shows the wide count
    // written straight after the "=".
    const std::string report = head(h, job_file(">FORMAT: (F1.0)\n"));
    for (const char* line : {"Epsilon for Communality Estimation = 1.500000000\n",
                             "Maximum Iterations for Communality Estimation =12345\n",
                             "Epsilon for Rotation Accuracy = .125000000\n", "Rotate from Unrotated Orientation\n",
                             "Hyperplane width = 0.062\n", "Number of subjects = 1234567\n"})
        EXPECT_NE(report.find(line), std::string::npos) << line;
    // With RNDSTRTS "F" the head says "Rotate from Unrotated Orientation", and no line mentioning
    // random starts may appear.
    EXPECT_EQ(report.find("Random"), std::string::npos);
}

}  // namespace
}  // namespace orv::engine
