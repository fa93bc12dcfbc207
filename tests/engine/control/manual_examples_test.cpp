// The manual's examples run as it shows them: every job it prints is the
// job of examples/manual, each result it prints stands in that job's
// report (or window), and its conversion of comma-separated data gives the
// data file the example reads.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/engine_run.h"

namespace {

namespace fs = std::filesystem;

const fs::path kSource = fs::path(ORV_TEST_DATA_DIR).parent_path();

// A <pre title="..."> block of the manual: its title and its text, with
// the HTML entities the manual uses turned back into characters.
struct Shown {
    std::string page, title, text;
};

std::string unescaped(std::string text) {
    for (const auto& [entity, c] : std::vector<std::pair<std::string, std::string>>{
             {"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}}) {
        for (std::size_t at; (at = text.find(entity)) != std::string::npos;) text.replace(at, entity.size(), c);
    }
    return text;
}

std::vector<Shown> shown_blocks() {
    std::vector<Shown> blocks;
    for (const auto& entry : fs::directory_iterator(kSource / "frontend" / "manual")) {
        if (entry.path().extension() != ".html") continue;
        const std::string html = orv::testing::read_file(entry.path());
        const std::string open = "<pre title=\"";
        for (std::size_t at = html.find(open); at != std::string::npos; at = html.find(open, at + 1)) {
            const std::size_t title_end = html.find("\">\n", at);
            const std::size_t end = html.find("</pre>", title_end);
            blocks.push_back({entry.path().filename().string(), html.substr(at + open.size(), title_end - at - open.size()),
                              unescaped(html.substr(title_end + 3, end - title_end - 3))});
        }
    }
    return blocks;
}

// The title's subject after PREFIX ("result of promax.in" -> "promax.in").
bool titled(const Shown& block, const std::string& prefix, std::string& name) {
    if (block.title.rfind(prefix, 0) != 0) return false;
    name = block.title.substr(prefix.size());
    return true;
}

class ManualExamples : public orv::testing::EngineRun {
protected:
    void SetUp() override {
        for (const auto& entry : fs::directory_iterator(kSource / "examples" / "manual"))
            fs::copy_file(entry.path(), at(entry.path().filename().string()));
    }
    // The report and window of JOB, run once; the exit status is checked.
    const std::pair<std::string, std::string>& outputs(const std::string& job, int status) {
        auto found = runs_.find(job);
        if (found == runs_.end()) {
            EXPECT_EQ(run(job), status) << job << "\n" << window_;
            const fs::path report = at(job.substr(0, job.rfind('.')) + ".out");
            found = runs_.emplace(job, std::make_pair(fs::exists(report) ? get(report) : "", window_)).first;
        }
        return found->second;
    }
    std::map<std::string, std::pair<std::string, std::string>> runs_;

    // COMMAND, the conversion of CSV into TARGET, run on other files: past
    // subject 9,999 every value stays in its columns, and a value wider
    // than its field stops it with the line and field named.
    void converts_in_place(std::string command, const std::string& csv, const std::string& target) {
        command.replace(command.rfind(csv), csv.size(), "in.csv");
        command.replace(command.rfind(target), target.size(), "out.dat");
        command.erase(command.find_last_not_of('\n') + 1);
        std::string many;
        for (int i = 1; i < 10001; ++i) many += "4,3,,2,4\n";
        put(at("in.csv"), many + "5,-1,10,100,1\n");
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        const std::string out = get(at("out.dat"));
        EXPECT_EQ(out.substr(out.rfind('\n', out.size() - 2)), "\n 10001  5 -1 10100  1\n");
        EXPECT_NE(out.find("\n  9999  4  3     2  4\n 10000  4  3     2  4\n"), std::string::npos);

        put(at("in.csv"), "4,3,5\n2,-1.5,3\n");
        EXPECT_NE(std::system((command + " 2> err.txt").c_str()), 0);
        EXPECT_EQ(get(at("err.txt")), "line 2: field 2 too wide\n");
    }
};

TEST_F(ManualExamples, EveryShownJobResultAndConversionHolds) {
    std::map<std::string, int> checked;
    for (const Shown& block : shown_blocks()) {
        SCOPED_TRACE(block.page + ": " + block.title);
        std::string name;
        if (titled(block, "job ", name)) {
            EXPECT_EQ(block.text, get(at(name)));
        } else if (titled(block, "result of ", name)) {
            const std::string& report = outputs(name, 0).first;
            EXPECT_NE(report.find(block.text), std::string::npos) << block.text << "\nnot in\n" << report;
        } else if (titled(block, "window of ", name)) {
            const std::string& window = outputs(name, 1).second;
            EXPECT_NE(window.find(block.text), std::string::npos) << block.text << "\nnot in\n" << window;
        } else if (titled(block, "conversion of ", name)) {
            // The command writes the data file the example reads; it is
            // run on the comma-separated file and must give it again.
            const std::string target = block.text.substr(block.text.rfind('>') + 2, block.text.size() - 1 -
                                                                                       block.text.rfind('>') - 2);
            const std::string expected = get(at(target));
            fs::remove(at(target));
            const std::string command = "cd '" + dir_.string() + "' && " + block.text;
            EXPECT_EQ(std::system(command.c_str()), 0) << command;
            EXPECT_EQ(get(at(target)), expected);
            converts_in_place(command, name, target);
        } else {
            ADD_FAILURE() << "a block the test does not know";
        }
        ++checked[block.title.substr(0, block.title.find(' '))];
    }
    // The manual shows the jobs, their results and the conversion.
    EXPECT_GE(checked["job"], 1);
    EXPECT_GE(checked["result"], 5);
    EXPECT_GE(checked["window"], 1);
    EXPECT_EQ(checked["conversion"], 1);
}

// Without random starts a job repeats its report byte for byte.
TEST_F(ManualExamples, FixedStartsRepeatTheReportExactly) {
    for (const char* job : {"promax.in", "oblimin.in"}) {
        SCOPED_TRACE(job);
        const std::string report = at(std::string(job).substr(0, std::string(job).find('.')) + ".out");
        ASSERT_EQ(run(job), 0) << window_;
        const std::string first = get(report);
        ASSERT_EQ(run(job), 0) << window_;
        EXPECT_EQ(get(report), first);
        EXPECT_NE(first.find("Rotate from Unrotated Orientation"), std::string::npos);
    }
}

}  // namespace
