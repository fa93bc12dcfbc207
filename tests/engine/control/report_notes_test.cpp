// What the program tells the user beside its numbers, through the real
// program: where a bad value stands, what was done with smoothing, blank
// fields and subjects beyond those declared, the rule behind a refusal, and
// every number of the report's head in full.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/engine_run.h"

namespace {

// A job of three variables on data.dat; METRIC, MODEL and FORMAT are
// the lines' words, EXTRA lines stand between >PLOT: and >FORMAT:.
std::string job_text(const std::string& data, int nsubj, const std::string& metric, const std::string& format,
                     const std::string& extra = "", const std::string& rotate = "NONE",
                     const std::string& model = "CMT 1") {
    return ">TITLE: what the program says\n>DATA: " + data + " 3 " + std::to_string(nsubj) +
           "\n>OUTFILE: job.out SHORT\n>METRIC: " + metric + "\n>MODEL: " + model +
           " NOLABELS NOSORT\n>ROTATE: " + rotate + "\n>SCORE: NONE\n>PLOT: NONE\n" + extra + ">FORMAT: " + format +
           "\n";
}

// Twelve subjects of three ordered items in (F2.0,3F2.0): item 2 has two
// blank fields and no 0 otherwise, item 3 one blank field (a short line)
// beside an answer 0; a thirteenth subject and an empty line follow.
const std::string kOrdered =
    " 1 1 2 1\n 2 2   2\n 3 3 1 0\n 4 1 3 3\n 5 2 2\n 6 3   1\n 7 1 1 2\n 8 2 3 3\n 9 3 2 1\n10 1 1 2\n11 2 3 3\n"
    "12 3 2 1\n13 1 1 1\n\n";

const std::string kCorrelations = "1 .5 .3\n.5 1 .2\n.3 .2 1\n";

class ReportNotes : public orv::testing::EngineRun {
protected:
    std::string report() { return get(at("job.out")); }
    bool has(const std::string& text, const std::string& in) { return in.find(text) != std::string::npos; }
};

// Subjects of one line each in (F6.0,3F2.0), numbered from 1: variable 1
// blank in every tenth, variable 3 in every thousandth.
std::string numbered_lines(int n) {
    std::string data;
    char line[32];
    for (int i = 1; i <= n; ++i) {
        std::snprintf(line, sizeof line, "%6d%2d%2d%2d\n", i, i % 5 + 1, i % 7 + 1, i % 3 + 1);
        if (i % 10 == 0) line[6] = line[7] = ' ';
        if (i % 1000 == 0) line[10] = line[11] = ' ';
        data += line;
    }
    return data;
}

// A value that cannot be converted is named by the line of the file (and,
// in raw data, the subject in file order), beside the run-time's own words:
// in the first window, in a later one of a large file, in the subject the
// end of the file cuts short after the whole windows, and in a correlation
// file read freely.
TEST_F(ReportNotes, BadValueNamesItsLineAndSubject) {
    std::string pairs;
    for (int i = 1; i <= 6; ++i) pairs += " " + std::to_string(i) + " 1 2\n" + (i == 4 ? "NA\n" : " 3\n");
    std::string later = numbered_lines(70000);
    later.replace(later.find("\n 69001") + 9, 2, "NA");  // variable 2
    std::string tail;
    for (int i = 1; i <= 35000; ++i)
        tail += std::string(6 - std::to_string(i).size(), ' ') + std::to_string(i) + " 1 2\n 3\n";
    tail += " 35001 1NA\n";
    const std::string runtime = "Bad value during read: bad infinity or NaN in real field ";
    const struct {
        std::string data, metric, format;
        int nsubj;
        std::string message;
    } cases[] = {
        {pairs, "CO RAW NS", "(F2.0,2F2.0/F2.0)", 6,
         runtime + "(item 4, descriptor F2.0, record 2 of this read, line 8 of the file, subject 4 in file order)"},
        {later, "CO RAW NS", "(F6.0,3F2.0)", 70000,
         runtime + "(item 3, descriptor F2.0, record 1 of this read, line 69001 of the file, subject 69001 in "
                   "file order)"},
        {tail, "CO RAW NS", "(F6.0,2F2.0/F2.0)", 35001,
         runtime + "(item 3, descriptor F2.0, record 1 of this read, line 70001 of the file, subject 35001 in "
                   "file order)"},
        {"1 .5 .3\n.5 1 .2\n.3 NA 1\n", "CO COR NS", "(3F2.0)", 100,
         "bad real number for item 2 in list input: 'NA' (line 3 of the file)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        put(at("data.dat"), c.data);
        put(at("job.in"), job_text("data.dat", c.nsubj, c.metric, c.format));
        EXPECT_EQ(run("job.in"), 1);
        EXPECT_TRUE(has(c.message + " (unit 10, file " + at("data.dat").string() + ")", window_)) << window_;
    }

    // Without the bad value the large file reads whole, and the blank
    // fields the threads met are counted per item.
    put(at("data.dat"), numbered_lines(70000));
    put(at("job.in"), job_text("data.dat", 70000, "CO RAW NS", "(F6.0,3F2.0)"));
    EXPECT_EQ(run("job.in"), 0) << window_;
    EXPECT_TRUE(has("WARNING: 7070 blank fields of the data file read as 0 (no missing-value code):\n"
                    "  Variable 1: 7000 blank fields\n  Variable 3: 70 blank fields\n",
                    report()))
        << report();
}

// A file without the subject-number column under a format that expects one
// runs each subject over two lines and ends early: the message says so on
// the line after.  A file laid out in two lines a subject that holds too
// few subjects gets the first line alone.
TEST_F(ReportNotes, FileEndingEarlySaysTheLikelyCause) {
    std::string short_pairs;
    for (int i = 1; i <= 100; ++i)
        short_pairs += std::string(4 - std::to_string(i).size(), ' ') + std::to_string(i) + " 1\n 2 3\n";
    const std::string pad(28, ' ');
    const struct {
        std::string data, format;
        int nsubj;
        std::string message, cause;
    } cases[] = {
        {" 1 2 3\n 2 3 1\n 3 1 2\n 1 1 2\n 2 2 3\n 3 3 1\n", "(3F2.0)", 6,
         "ends after 6 records, with 3 of the 6 subjects declared on >DATA:\n",
         "Likely cause: >FORMAT: reads each subject from 2 records (a subject number first, then 3 values); check "
         "the file's subject-number column and the format's first field\n"},
        {short_pairs, "(F4.0,F2.0/2F2.0)", 120,
         "ends after 200 records, with 100 of the 120 subjects declared on >DATA:\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        put(at("data.dat"), c.data);
        put(at("job.in"), job_text("data.dat", c.nsubj, "CO RAW NS", c.format));
        EXPECT_EQ(run("job.in"), 1);
        EXPECT_TRUE(has(pad + "FATAL ERROR: File " + at("data.dat").string() + " " + c.message +
                            (c.cause.empty() ? "" : pad + c.cause),
                        window_))
            << window_;
        EXPECT_EQ(has("Likely cause", window_), !c.cause.empty()) << window_;
    }
}

// Blank fields per item (an ordered item's 0 made or joined by them), and
// the subjects of the file beyond those declared (the empty last line does
// not count); the correlations are those of the data as read.
TEST_F(ReportNotes, BlankFieldsAndSubjectsBeyondTheDeclaredAreWarned) {
    put(at("data.dat"), kOrdered);
    put(at("job.in"), job_text("data.dat", 12, "OR RAW NS", "(F2.0,3F2.0)"));
    EXPECT_EQ(run("job.in"), 0) << window_;
    EXPECT_TRUE(has("Correlations are polychorics\n"
                    "WARNING: 3 blank fields of the data file read as 0 (no missing-value code):\n"
                    "  Variable 2: 2 blank fields, which made category 0 (ordered item)\n"
                    "  Variable 3: 1 blank field, which joined category 0 (ordered item)\n"
                    "WARNING: The data file holds 13 subjects, more than the 12 declared on >DATA:;\n"
                    "  only the first 12 subjects were read\n\n",
                    report()))
        << report();

    // Without blanks and with the subjects declared: no warning.
    std::string whole = kOrdered;
    for (std::size_t at_blank; (at_blank = whole.find("   ")) != std::string::npos;) whole.replace(at_blank, 3, " 2 ");
    put(at("data.dat"), whole.replace(whole.find(" 5 2 2\n"), 7, " 5 2 2 2\n"));
    put(at("job.in"), job_text("data.dat", 13, "OR RAW NS", "(F2.0,3F2.0)"));
    EXPECT_EQ(run("job.in"), 0) << window_;
    EXPECT_FALSE(has("WARNING", report())) << report();
}

// What smoothing did: Pearson correlations of raw data are never smoothed
// (report and window say so), nor are raw data said to be smoothed before
// (PS); a correlation matrix of metric CO is smoothed but writes no .smo
// file, which the report says once; metric DI writes it; a matrix read as
// input and said to be smoothed before is reported so.
TEST_F(ReportNotes, SmoothingSaysWhatWasDone) {
    const std::string output = ">TECHNICAL: 0.0001 200 0.0001 200 T 0.2 ONE 130 T\n>OUTPUT: 1 SMO\n";
    const std::string not_smoothed = "The correlation matrix is: Unsmoothed\n";
    const std::string pearson = "Correlations are Pearson Product Moments\n";
    const std::string note_raw = pearson + "NOTE: Smoothing (SM on >METRIC:) was asked for and not done:\n"
                                           "  Pearson correlations of raw data are never smoothed\n";
    const std::string note_smo = pearson + "NOTE: SMO on >OUTPUT: writes no .smo file for a correlation matrix\n"
                                           "  read as input (metric CO)\n";
    const std::string note_ps = "Correlations are polychorics\n"
                                "NOTE: PS on >METRIC: (smoothed before) applies to a correlation matrix\n"
                                "  read as input; the correlations of the raw data were not smoothed\n";
    const std::string console_raw = "Smoothing not done: Pearson correlations of raw data are never smoothed\n";
    const std::string console_ps = "Smoothing not done: PS is for a correlation matrix read as input\n";
    put(at("data.dat"), kOrdered);
    put(at("m.cor"), kCorrelations);
    const struct {
        std::string metric, data;
        int nsubj;
        bool reported_smoothed, smoothed, smo_file;
        std::string note, console;
    } cases[] = {
        {"CO RAW SM", "data.dat", 12, false, false, false, note_raw, console_raw},
        {"IP RAW SM", "data.dat", 12, false, false, false, note_raw, console_raw},
        {"OR RAW PS", "data.dat", 12, false, false, false, note_ps, console_ps},
        {"CO COR SM", "m.cor", 100, true, true, false, note_smo, ""},
        {"DI COR SM", "m.cor", 100, true, true, true, "", ""},
        {"OR COR PS", "m.cor", 100, true, false, false, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.metric);
        std::filesystem::remove(at("job.smo"));
        put(at("job.in"), job_text(c.data, c.nsubj, c.metric, "(F2.0,3F2.0)", output));
        EXPECT_EQ(run("job.in"), 0) << window_;
        EXPECT_EQ(has(not_smoothed, report()), !c.reported_smoothed) << report();
        EXPECT_EQ(has("The correlation matrix is: Smoothed  \n", report()), c.reported_smoothed);
        EXPECT_EQ(has("Smoothing Correlations", window_), c.smoothed) << window_;
        EXPECT_EQ(has("Smoothing not done", window_), !c.console.empty()) << window_;
        if (!c.console.empty()) {
            EXPECT_TRUE(has(c.console, window_)) << window_;
        }
        if (!c.note.empty()) {
            EXPECT_TRUE(has(c.note, report())) << report();
        }
        EXPECT_EQ(has("NOTE", report()), !c.note.empty());
        EXPECT_EQ(std::filesystem::exists(at("job.smo")), c.smo_file);
    }
}

// Every number of the head is echoed in full, whatever its size.
TEST_F(ReportNotes, HeadEchoesEveryNumberInFull) {
    put(at("data.dat"), kOrdered);
    put(at("job.in"), job_text("data.dat", 12, "CO RAW NS", "(F2.0,3F2.0)",
                               ">TECHNICAL: 12.5 20000 0.001 123456 F 10.25 ONE 130 F\n"));
    EXPECT_EQ(run("job.in"), 0) << window_;
    for (const char* line : {"Epsilon for Communality Estimation = 12.500000000\n",
                             "Maximum Iterations for Communality Estimation =20000\n",
                             "Epsilon for Rotation Accuracy = .001000000\n",
                             "Maximum Iterations for Rotation =123456\n", "Hyperplane width = 10.250\n"})
        EXPECT_TRUE(has(line, report())) << line << report();
    EXPECT_FALSE(has("*", report().substr(report().find("MODEL")))) << report();

    // A value below the field's last decimal is not echoed as zero.
    put(at("job.in"), job_text("data.dat", 12, "CO RAW NS", "(F2.0,3F2.0)",
                               ">TECHNICAL: 1E-12 200 .0001 200 F .2 ONE 130 F\n"));
    EXPECT_EQ(run("job.in"), 0) << window_;
    EXPECT_TRUE(has("Epsilon for Communality Estimation = 1.000E-12\n", report())) << report();

    // A huge value in exponent form, not as a line of 300 digits.
    put(at("job.in"), job_text("data.dat", 12, "CO RAW NS", "(F2.0,3F2.0)",
                               ">TECHNICAL: 1E300 200 .0001 200 F .2 ONE 130 F\n"));
    EXPECT_EQ(run("job.in"), 0) << window_;
    EXPECT_TRUE(has("Epsilon for Communality Estimation = 1.000E+300\n", report())) << report();
}

// A refused rotation parameter keeps its message and says the rule on the
// line after.
TEST_F(ReportNotes, RefusedRotationParametersSayTheRule) {
    put(at("data.dat"), kOrdered);
    const struct {
        std::string rotate, message, rule;
    } cases[] = {
        {"OBLIMIN 0.5", "\n*********FATAL ERROR: The Oblimin Delta parameter must be less than 0.0*********\n",
         "The Oblimin Delta must be 0.0 or below, for example OBLIMIN 0.0 or OBLIMIN -0.5\n"},
        {"PROMAX 2.5", std::string(28, ' ') + "FATAL ERROR: Promax requires a power\n",
         std::string(28, ' ') + "The power is a whole number of 1 or more, for example PROMAX 4\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rotate);
        put(at("job.in"), job_text("data.dat", 12, "CO RAW NS", "(F2.0,3F2.0)", "", c.rotate, "PFA 2"));
        EXPECT_EQ(run("job.in"), 1);
        EXPECT_TRUE(has(c.message + c.rule, window_)) << window_;
    }
    // 0.0 itself is allowed.
    put(at("job.in"), job_text("data.dat", 12, "CO RAW NS", "(F2.0,3F2.0)", "", "OBLIMIN 0.0", "PFA 2"));
    EXPECT_EQ(run("job.in"), 0) << window_;
}

}  // namespace
