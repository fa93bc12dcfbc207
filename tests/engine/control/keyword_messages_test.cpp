// Messages on command lines through the real program: a keyword line
// without its values, a word the line does not know, each naming the
// keyword as it stands in the command file.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "support/engine_run.h"

namespace {

const std::string kJob =
    ">TITLE: keyword messages\n>DATA: m.cor 3 100\n>OUTFILE: run.out LONG\n>METRIC: CO COR NS\n"
    ">MODEL: PFA 2 NOLABELS NOSORT\n>ROTATE: VARIMAX\n>SCORE: NONE\n>PLOT: LOADINGS\n"
    ">TECHNICAL: .0001 200 .0001 200 T .2 ONE 120 T\n>OUTPUT: 1 COR\n>FORMAT: (3F4.0)\n";

// TEXT with the line that starts with KEY replaced by LINE.
std::string with(const std::string& key, const std::string& line, std::string text = kJob) {
    const std::size_t at = text.find(key);
    text.replace(at, text.find('\n', at) - at, line);
    return text;
}

class KeywordMessages : public orv::testing::EngineRun {};

TEST_F(KeywordMessages, EachKeywordLineWithoutItsValuesOrWithAnUnknownWord) {
    put(at("m.cor"), "1 .5 .3\n.5 1 .2\n.3 .2 1\n");
    const struct {
        const char* key;
        const char* line;
        const char* message;
    } cases[] = {
        {">DATA:", ">DATA: m.cor",
         "The >DATA: line lacks values: it needs the data file, the number of variables and the number of subjects"},
        {">OUTFILE:", ">OUTFILE: run.out",
         "The >OUTFILE: line lacks values: it needs the report file and SHORT or LONG"},
        {">OUTFILE:", ">OUTFILE: run.out Medium", "Unrecognized word MEDIUM on >OUTFILE: line; use SHORT or LONG"},
        {">OUTFILE:", ">OUTFILE: x.out SHORTEST", "Unrecognized word SHORTEST on >OUTFILE: line; use SHORT or LONG"},
        {">DATA:", ">DATA: m.cor 3 100\n>ITEMS:", "The >ITEMS: line lacks values: it needs the item file"},
        {">METRIC:", ">METRIC: CO FLD2 NS\n>PHI:", "The >PHI: line lacks values: it needs the factor correlation file"},
        {">METRIC:", ">METRIC: DC COR NS\n>CPARAM: ",
         "The >CPARAM: line lacks values: it needs the guessing-parameter file"},
        {">METRIC:", ">METRIC: CO COR",
         "The >METRIC: line lacks values: it needs the metric, the input type and the smoothing option"},
        {">MODEL:", ">model: PFA 2",
         "The >MODEL: line lacks values: it needs the model, the number of factors and the label and sort options"},
        // The wizard's line for a rotation dialog never saved, before this
        // was mended: the message named the next keyword, >SCORE:.
        {">ROTATE:", ">ROTATE:  ", "The >ROTATE: line lacks values: it needs the rotation method"},
        {">ROTATE:", ">ROTATE: HK", "The >ROTATE: line lacks values: it needs the Harris-Kaiser parameter after HK"},
        {">SCORE:", ">SCORE:", "The >SCORE: line lacks values: it needs the score method"},
        {">PLOT:", ">PLOT: ", "The >PLOT: line lacks values: it needs the plot option"},
        {">PLOT:", ">PLOT: scatterplots", "Unrecognized word SCATTERPLOTS on >PLOT: line; use NONE, LOADINGS, SCORES or ALL"},
        {">PLOT:", ">PLOT: LOADINGSXYZ", "Unrecognized word LOADINGSXYZ on >PLOT: line; use NONE, LOADINGS, SCORES or ALL"},
        {">TECHNICAL:", ">TECHNICAL: .0001 200 .0001",
         "The >TECHNICAL: line lacks values: it needs COMP_EPS, MAXIT, ROT_EPS, ROT_MAXIT, RNDSTRTS, HYPER_WIDTH, "
         "INIT_COM, PAGEWIDTH and OUTPUT"},
        {">OUTPUT:", ">OUTPUT:", "The >OUTPUT: line lacks values: it needs the number of matrix files and their codes"},
    };
    auto expect_stop = [&](const std::string& message) {
        EXPECT_EQ(run("job.in"), 1);
        EXPECT_NE(window_.find(std::string(28, ' ') + "FATAL ERROR: " + message + "\n"), std::string::npos)
            << window_;
        EXPECT_EQ(window_.find("Input/output error"), std::string::npos) << window_;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        put(at("job.in"), with(c.key, c.line));
        expect_stop(c.message);
    }
    // The same keyword lines as the last of the file, with or without the
    // line's end.
    const std::pair<std::string, std::string> last[] = {
        {">DATA:", "the data file, the number of variables and the number of subjects"},
        {">OUTFILE:", "the report file and SHORT or LONG"},
        {">PLOT:", "the plot option"},
    };
    for (const auto& [key, needs] : last) {
        for (const char* end : {"\n", ""}) {
            SCOPED_TRACE(key + end);
            put(at("job.in"), kJob.substr(0, kJob.find(key) + key.size()) + end);
            expect_stop("The " + key + " line lacks values: it needs " + needs);
        }
    }
    // A blank format is refused where the data are read through it: raw
    // data and a loading matrix to rotate.  A correlation matrix needs none.
    for (const auto& [key, line] : {std::pair{">METRIC:", ">METRIC: CO RAW NS"},
                                    std::pair{">MODEL:", ">MODEL: ROT 2 NOLABELS NOSORT"}}) {
        SCOPED_TRACE(line);
        put(at("job.in"), with(">FORMAT:", ">FORMAT:  ", with(key, line)));
        expect_stop("The >FORMAT: line lacks values: it needs the format of the data file");
    }

    // Values continued on the next line stay allowed, blank lines between
    // them too; the plot words are taken in any case (ALL asks for scores,
    // which a correlation matrix has not).
    for (const char* plot : {"NONE", "loadings", "Scores"}) {
        std::string text = with(">DATA:", ">DATA: m.cor\n\n  3 100");
        const std::size_t at_plot = text.find(">PLOT:");
        text.replace(at_plot, text.find('\n', at_plot) - at_plot, std::string(">PLOT: ") + plot);
        put(at("job.in"), text);
        EXPECT_EQ(run("job.in"), 0) << plot << "\n" << window_;
        EXPECT_NE(window_.find("Finished"), std::string::npos) << window_;
    }
}

}  // namespace
