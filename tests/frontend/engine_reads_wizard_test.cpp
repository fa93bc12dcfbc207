// Texts composed by the wizard, one per model, read back by the engine's own
// command-file reader into the expected settings and run by the real engine
// to its normal end, from a folder whose name holds a blank.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/control/jobset.h"
#include "engine/control/rdjob.h"
#include "engine/common/units.h"
#include "fakes.h"
#include "frontend/command_text.h"
#include "job_driver.h"
#include "runtime/program.h"
#include "runtime/units.h"
#include "support/fake_host.h"
#include "support/files.h"

namespace orv::frontend {
namespace {

namespace fs = std::filesystem;
using engine::JOBSET;
using engine::trimmed;
using testing::answer;
using testing::FakePrompts;
using testing::FakeText;
using testing::JobAnswers;

// The examples folder used below sits beside this test data folder.
const fs::path kTests = ORV_TEST_DATA_DIR;

class EngineReadsWizard : public ::testing::Test {
protected:
    // The folder name holds a blank, so every path written into a command file must survive
    // quoting. Each test gets its own temporary root.
    void SetUp() override {
        dir_ = root_ / "my jobs";
        fs::create_directories(dir_);
        fs::copy_file(kTests / ".." / "examples" / "example.dat", dir_ / "example.dat");
        fs::copy_file(kTests / "engine/jobs/cmt/items.dat", dir_ / "items.dat");
        fs::copy_file(kTests / "engine/jobs/cmt/guess.cpr", dir_ / "guess.cpr");
        fs::copy_file(kTests / "engine/jobs/oblique/pattern.dat", dir_ / "pattern.dat");
        fs::copy_file(kTests / "engine/jobs/oblique/pattern.txt", dir_ / "pattern.txt");
    }

    // The composed text, with labels typed after ">LABELS: " when asked for.
    std::string compose(const JobAnswers& a, const std::string& labels = "") {
        Wizard w;
        FakeText text;
        FakePrompts prompts;
        answer(w, text, prompts, a);
        build_job(w, text, prompts);
        // The built text ends with ">LABELS: " and no line end, so typed labels are appended to
        // that last line.
        return text.text + labels;
    }

    // The example's twelve continuous items.
    JobAnswers example(const std::string& name) const {
        JobAnswers a;
        a.title = "Wizard job " + name;
        a.data_file = (dir_ / "example.dat").string();
        a.nvar = "12";
        a.nsub = "300";
        a.outfile = (dir_ / (name + " report.out")).string();
        a.rndstrts = "False";
        a.format = "(F4.0,12F3.0)";
        return a;
    }

    // Writes the text as name.in, then has the engine's SPLITP and RDJOB read it inside
    // run_program, while the fake host collects the window records. The host pointer is reset to
    // null before host goes out of scope. A nonzero status fails the test and shows the collected
    // window.
    JOBSET read(const std::string& text, const std::string& name) {
        const fs::path path = dir_ / (name + ".in");
        orv::testing::write_file(path, text);
        orv::testing::FakeHost host;
        rt::set_host(&host);
        JOBSET job;
        const int status = rt::run_program([&] {
            rt::open_unit_or_fail(engine::LUJOB, path.string(), {rt::OpenStatus::Old});
            engine::SPLITP(job);
            engine::RDJOB(job);
            rt::close_unit(engine::LUDAT);
            rt::close_unit(engine::LURPT);
            rt::close_unit(engine::LUJOB);
        });
        rt::set_host(nullptr);
        std::string window;
        for (const auto& r : host.records) window += r + "\n";
        EXPECT_EQ(status, 0) << window;
        return job;
    }

    // Runs orvcalc on the command file from the jobs folder; its exit status.
    int run(const std::string& name) {
        // The path is put in single quotes because it holds a blank. The run's window output goes
        // to a file, which is then kept in window_ for failure messages.
        const int status = orv::testing::run_program(dir_, ORVCALC_PATH, "'" + (dir_ / (name + ".in")).string() + "'",
                                                     root_ / "window.txt");
        window_ = orv::testing::read_file(root_ / "window.txt");
        return status;
    }

    // root_ is built before SetUp places dir_ inside it.
    orv::testing::TempDir root_{"orv_wizard"};
    fs::path dir_;
    std::string window_;
};

TEST_F(EngineReadsWizard, CorrelationsOnlyCorrectedForGuessingWithLabels) {
    JobAnswers a;
    a.title = "Six items corrected for guessing";
    a.data_file = (dir_ / "items.dat").string();
    a.nvar = "6";
    a.nsub = "120";
    // A relative report name: the run starts in dir_, which is where the report is read back from
    // after the run.
    a.outfile = "cmt job.out";
    a.metric = "DC  Dichotomous corrected for guessing ";
    a.cparam = (dir_ / "guess.cpr").string();
    a.model = "CMT  compute correlation matrix ";
    a.dims = "";
    a.labels = true;
    a.rotation = "None";
    a.plot = "None";
    a.output = "True";
    a.matrices = {0};
    a.format = "(F4.0,1X,6F1.0)";
    // One label holds a blank and is quoted. It is later found in the report as "item five".
    const std::string text = compose(a, "one two three four 'item five' six");
    const JOBSET job = read(text, "cmt");
    // The reader keeps the column after ">TITLE:", so the title starts with a blank.
    EXPECT_EQ(trimmed(job.JOBTTL), " Six items corrected for guessing");
    EXPECT_EQ(trimmed(job.DATFIL), (dir_ / "items.dat").string());
    EXPECT_EQ(job.NVAR, 6);
    EXPECT_EQ(job.NSUBJ, 120);
    EXPECT_EQ(trimmed(job.OUTFIL), "cmt job.out");
    EXPECT_EQ(trimmed(job.VERBOS), "LONG");
    EXPECT_EQ(job.METRIC, "DC");
    EXPECT_EQ(trimmed(job.DATTYP), "RAW");
    // The DC metric sets the guessing-file flag and keeps the file's path.
    EXPECT_EQ(job.CPRFLG, 1);
    EXPECT_EQ(trimmed(job.CPRFIL), (dir_ / "guess.cpr").string());
    EXPECT_EQ(trimmed(job.MODTYP), "CMT");
    // CMT with blank dimensions writes 0, as the MODEL line does.
    EXPECT_EQ(job.NFAC, 0);
    EXPECT_EQ(trimmed(job.LABOPT), "LABELS");
    EXPECT_EQ(trimmed(job.OUTPUT), "T");
    EXPECT_EQ(job.NOUTM, 1.0);
    EXPECT_EQ(job.OUTCOD[0], "COR");
    EXPECT_EQ(trimmed(job.DATFMT), " (F4.0,1X,6F1.0)");  // column 9 is the blank
    ASSERT_EQ(run("cmt"), 0) << window_;
    EXPECT_NE(orv::testing::read_file(dir_ / "cmt job.out").find("item five"), std::string::npos);
    // The matrix file is named after the command file's stem, as pca.fac and scores.fsc are below.
    EXPECT_TRUE(fs::exists(dir_ / "cmt.cor"));
}

TEST_F(EngineReadsWizard, PrincipalAxesVarimax) {
    JobAnswers a = example("pfa");
    a.init_com = "SMC:  Squared multiple correlations";
    a.plot = "Loadings";
    const JOBSET job = read(compose(a), "pfa");
    EXPECT_EQ(trimmed(job.MODTYP), "PFA");
    // The two factors, Varimax and NOSCORE come from the JobAnswers defaults. The reader returns
    // rotation and plot in upper case, although the wizard writes "Varimax" and "Loadings".
    EXPECT_EQ(job.NFAC, 2);
    EXPECT_EQ(trimmed(job.ROTMTH), "VARIMAX");
    EXPECT_EQ(trimmed(job.SCRMTH), "NOSCORE");
    EXPECT_EQ(trimmed(job.PLTOPT), "LOADINGS");
    // These match the TECHNICAL defaults seen in the first build.
    EXPECT_EQ(job.COMP_EPS, 0.0001);
    EXPECT_EQ(job.ROT_EPS, 0.00001);
    EXPECT_EQ(job.RNDSTRTS, "F");
    EXPECT_EQ(job.INIT_COM, "SMC");
    EXPECT_EQ(job.PAGEWIDTH, 120);
    EXPECT_EQ(job.OUTPUT, "F");
    EXPECT_EQ(trimmed(job.OUTFIL), (dir_ / "pfa report.out").string());
    ASSERT_EQ(run("pfa"), 0) << window_;
    EXPECT_NE(window_.find("Finished"), std::string::npos);
    EXPECT_NE(orv::testing::read_file(dir_ / "pfa report.out").find("Wizard job pfa"), std::string::npos);
}

TEST_F(EngineReadsWizard, PrincipalComponentsHarrisKaiserWithMatrixFiles) {
    JobAnswers a = example("pca");
    a.model = "PCA  principal components ";
    a.rotation = "HK  Harris-Kaiser ortho-oblique";
    a.long_report = false;
    a.output = "True";
    a.matrices = {3, 4};
    const JOBSET job = read(compose(a), "pca");
    EXPECT_EQ(trimmed(job.MODTYP), "PCA");
    EXPECT_EQ(trimmed(job.ROTMTH), "HK");
    // The blank HK parameter was written as 0.5, which the reader returns.
    EXPECT_EQ(job.HKPAR, 0.5);
    EXPECT_EQ(trimmed(job.VERBOS), "SHORT");
    EXPECT_EQ(job.NOUTM, 2.0);
    // Each code is three characters, so joining the two codes checks their order too.
    EXPECT_EQ(job.OUTCOD[0] + job.OUTCOD[1], "FACRSD");
    ASSERT_EQ(run("pca"), 0) << window_;
    EXPECT_TRUE(fs::exists(dir_ / "pca.fac"));
    // The residual file comes with the long report only.
    EXPECT_FALSE(fs::exists(dir_ / "pca.rsd"));
}

TEST_F(EngineReadsWizard, RotationOfAnObliquePatternWithItsFactorCorrelations) {
    JobAnswers a;
    a.title = "Nine items, an oblique pattern";
    a.data_file = (dir_ / "pattern.dat").string();
    a.nvar = "9";
    a.nsub = "250";
    a.outfile = "rot.out";
    a.type = "FLD2   N x k factor loadings matrix: oblique model ";
    a.phi = (dir_ / "pattern.txt").string();
    a.model = "ROT  Rotate factor loading matrix ";
    a.dims = "3";
    a.sort = false;
    a.rotation = "Oblimin";
    a.parameter = "-0.5";
    a.plot = "None";
    a.format = "(3F6.2)";
    // The factor correlation path is read back into PHIFIL. The Oblimin parameter -0.5 becomes
    // DELTA, and sort off becomes NOSORT.
    const JOBSET job = read(compose(a), "rot");
    EXPECT_EQ(trimmed(job.DATTYP), "FLD2");
    EXPECT_EQ(trimmed(job.PHIFIL), (dir_ / "pattern.txt").string());
    EXPECT_EQ(trimmed(job.MODTYP), "ROT");
    EXPECT_EQ(job.NFAC, 3);
    EXPECT_EQ(trimmed(job.ROTMTH), "OBLIMIN");
    EXPECT_EQ(job.DELTA, -0.5);
    EXPECT_EQ(trimmed(job.SRTOPT), "NOSORT");
    ASSERT_EQ(run("rot"), 0) << window_;
    EXPECT_NE(orv::testing::read_file(dir_ / "rot.out").find("Oblimin"), std::string::npos);
}

TEST_F(EngineReadsWizard, PromaxJobReadAsWritten) {
    JobAnswers a = example("promax");
    a.rotation = "Promax";
    a.parameter = "4";
    const JOBSET job = read(compose(a), "promax");
    EXPECT_EQ(trimmed(job.ROTMTH), "PROMAX");
    // The Promax parameter 4 is read back as POWER.
    EXPECT_EQ(job.POWER, 4);
    ASSERT_EQ(run("promax"), 0) << window_;
}

TEST_F(EngineReadsWizard, ScoredJobWithEveryPlot) {
    JobAnswers s = example("scores");
    s.score = "BART:   Bartlett's method";
    s.plot = "All";
    const JOBSET job = read(compose(s), "scores");
    EXPECT_EQ(trimmed(job.SCRMTH), "BART");
    EXPECT_EQ(trimmed(job.PLTOPT), "ALL");
    ASSERT_EQ(run("scores"), 0) << window_;
    // Bartlett scores write a .fsc file named after the command file.
    EXPECT_TRUE(fs::exists(dir_ / "scores.fsc"));
}

// Six dichotomous items through the triplet test: C(6, 3) triplets reported.
TEST_F(EngineReadsWizard, TripletTestOfDichotomousItems) {
    JobAnswers t;
    t.title = "Six items, triplet test";
    t.data_file = (dir_ / "items.dat").string();
    t.nvar = "6";
    t.nsub = "120";
    t.outfile = "trp.out";
    t.metric = "DI  Dichotomous ";
    t.model = "TRP  Triplet test of trivariate normality";
    t.dims = "";
    t.rotation = "None";
    t.plot = "None";
    t.format = "(F4.0,1X,6F1.0)";
    const JOBSET job = read(compose(t), "trp");
    EXPECT_EQ(trimmed(job.MODTYP), "TRP");
    EXPECT_EQ(job.METRIC, "DI");
    // TRP with blank dimensions writes 1, as the Models test shows. C(6, 3) = 6·5·4/6 = 20.
    EXPECT_EQ(job.NFAC, 1);
    ASSERT_EQ(run("trp"), 0) << window_;
    EXPECT_NE(window_.find("Finished"), std::string::npos);
    const std::string report = orv::testing::read_file(dir_ / "trp.out");
    EXPECT_NE(report.find("Triplet Test of Multivariate Normality"), std::string::npos) << report;
    EXPECT_NE(report.find("Number of triplets tested =       20"), std::string::npos) << report;
}

// A dialog the user never opens writes what saving it unchanged stores (and
// SHORT for a report length never picked): each such job runs through
// orvcalc to its normal end.  The metric dialog's own default reads a
// correlation matrix of dichotomous items.
TEST_F(EngineReadsWizard, EverySkippedDialogStillGivesAJobTheEngineRuns) {
    fs::copy_file(kTests / "engine/jobs/cmt/di.cor", dir_ / "di.cor");
    JobAnswers base;
    base.title = "Dialogs skipped";
    base.data_file = (dir_ / "di.cor").string();
    base.nvar = "6";
    base.nsub = "200";
    base.metric = "DI  Dichotomous ";
    base.type = "COR    N x N correlation matrix ";
    base.smooth = "SM    Smooth the correlation matrix ";
    base.format = "(6F7.3)";
    // One row per case: the dialogs skipped, whether a report length was picked, and a line the
    // text must contain.
    const struct {
        const char* name;
        std::vector<Dialog> skipped;
        bool length_picked = true;
        const char* line;  // the skipped dialog's line
    } cases[] = {
        {"title", {Dialog::Title}, true, ">TITLE: \r\n"},
        {"length", {}, false, ">OUTFILE:  skip.out SHORT \r\n"},
        {"metric", {Dialog::Metric}, true, ">METRIC: Di COR  SM \r\n"},
        {"model", {Dialog::Model}, true, ">MODEL: PFA 1  LABELS SORT \r\n"},
        {"rotate", {Dialog::Rotate}, true, ">ROTATE: NONE  \r\n"},
        {"score", {Dialog::Score}, true, ">SCORE: NOSCORE \r\n"},
        {"plot", {Dialog::Plot}, true, ">PLOT: None \r\n"},
        {"technical", {Dialog::Technical}, true, ">TECHNICAL: 0.0001 200 0.00001 200 T 0.2 ONE 120 F \r\n"},
        {"all of them",
         {Dialog::Title, Dialog::Metric, Dialog::Model, Dialog::Rotate, Dialog::Score, Dialog::Plot,
          Dialog::Technical, Dialog::Format},
         false, ">ROTATE: NONE  \r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        JobAnswers a = base;
        a.outfile = "skip.out";
        a.skipped = c.skipped;
        a.length_picked = c.length_picked;
        // The reminder asks for labels when the model dialog keeps its
        // user-supplied labels.
        const bool labels = std::find(c.skipped.begin(), c.skipped.end(), Dialog::Model) != c.skipped.end();
        const std::string text = compose(a, labels ? "a b c d e f" : "");
        EXPECT_NE(text.find(c.line), std::string::npos) << text;
        orv::testing::write_file(dir_ / "skip.in", text);
        // Every case writes the same report name, so the old report is removed first, keeping an
        // earlier run's listing from passing the check.
        fs::remove(dir_ / "skip.out");
        ASSERT_EQ(run("skip"), 0) << text << window_;
        EXPECT_NE(window_.find("Finished"), std::string::npos) << window_;
        EXPECT_NE(orv::testing::read_file(dir_ / "skip.out").find("COMMAND LISTING"), std::string::npos);
    }

    // Raw data cannot be read without the format the skipped dialog leaves
    // blank: the stop names the line to fill in.
    JobAnswers raw = example("raw");
    raw.skipped = {Dialog::Format};
    const std::string text = compose(raw);
    EXPECT_NE(text.find(">FORMAT:  \r\n"), std::string::npos) << text;
    orv::testing::write_file(dir_ / "raw.in", text);
    // The run ends with status 1 and the fatal message naming the line, and no "Bad format"
    // message appears.
    ASSERT_EQ(run("raw"), 1) << text << window_;
    EXPECT_NE(window_.find("FATAL ERROR: The >FORMAT: line lacks values: it needs the format of the data file\n"),
              std::string::npos)
        << window_;
    EXPECT_EQ(window_.find("Bad format"), std::string::npos) << window_;
}

// Names with an apostrophe and a comma survive the reader.
TEST_F(EngineReadsWizard, QuotedNamesReadBackWhole) {
    // The data name holds an apostrophe, a comma and a blank. The report name holds apostrophes.
    const fs::path odd = dir_ / "it's, data.dat";
    fs::copy_file(dir_ / "example.dat", odd);
    JobAnswers a = example("odd");
    a.data_file = odd.string();
    a.outfile = "odd 'report'.out";
    const JOBSET job = read(compose(a), "odd");
    // The reader undoes the quoting, doubled apostrophes included, and returns each name whole.
    EXPECT_EQ(trimmed(job.DATFIL), odd.string());
    EXPECT_EQ(trimmed(job.OUTFIL), "odd 'report'.out");
}

}  // namespace
}  // namespace orv::frontend
