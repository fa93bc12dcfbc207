// The manual's example of a polychoric correlation held at the bound of
// its search: the job in examples/ runs, and every result the manual's
// section shows stands in its report as shown.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/engine_run.h"
#include "support/files.h"

namespace {

namespace fs = std::filesystem;

const fs::path kRoot = fs::path(ORV_TEST_DATA_DIR) / "..";

// The <pre class="result"> blocks of the manual section whose heading has
// the id ID, up to the next heading.
std::vector<std::string> shown_results(const std::string& page, const std::string& id) {
    const std::size_t from = page.find("id=\"" + id + "\"");
    if (from == std::string::npos) return {};
    const std::size_t to = std::min(page.find("<h2", from), page.find("<h3", from));
    std::vector<std::string> blocks;
    const std::string open = "<pre class=\"result\">\n", close = "</pre>";
    for (std::size_t at = page.find(open, from); at < to; at = page.find(open, at)) {
        at += open.size();
        blocks.push_back(page.substr(at, page.find(close, at) - at));
    }
    return blocks;
}

class BoundExample : public orv::testing::EngineRun {};

TEST_F(BoundExample, ManualShowsWhatTheJobReports) {
    for (const char* file : {"bound.in", "bound.dat"}) fs::copy_file(kRoot / "examples" / file, at(file));
    ASSERT_EQ(run("bound.in"), 0) << window_;
    const std::string report = get(at("bound.out"));
    const std::vector<std::string> blocks =
        shown_results(orv::testing::read_file(kRoot / "frontend" / "manual" / "commands.html"), "polychoric-bound");
    ASSERT_EQ(blocks.size(), 2u);
    // The warning opens the report.
    EXPECT_EQ(report.rfind(blocks[0], 0), 0u) << report;
    EXPECT_NE(report.find(blocks[1]), std::string::npos) << report;
    EXPECT_EQ(get(at("bound.cor")).substr(0, 26), " 1.000000000  0.900000000 ");
}

// A stop after the correlations but before the report's head (here in the
// labels) still leaves the boundary warning in the report, naming the items
// with the labels read by then.
TEST_F(BoundExample, StopBeforeTheHeadKeepsTheWarning) {
    const std::string job = orv::testing::read_file(kRoot / "examples" / "bound.in");
    const std::string labels = ">LABELS: calm relaxed tense worried rested\n";
    ASSERT_NE(job.find(labels), std::string::npos);
    const struct {
        std::string labels;  // in place of the job's line
        std::string items;   // the warning's line of items
    } cases[] = {
        {"", "item 2 and item 1"},
        {">LABELS: calm relaxed\n", "item 2 (relaxed) and item 1 (calm)"},
    };
    fs::copy_file(kRoot / "examples" / "bound.dat", at("bound.dat"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.labels);
        std::string text = job;
        text.replace(text.find(labels), labels.size(), c.labels);
        put(at("bound.in"), text);
        EXPECT_EQ(run("bound.in"), 1) << window_;
        EXPECT_EQ(get(at("bound.out")), "                !!!WARNING: CORRELATION   2   1    AT BOUNDARY!!!\n"
                                        "                Held at the bound 0.900 of the search in [-0.9, 0.9]:\n"
                                        "                " + c.items + "\n\n");
    }
}

}  // namespace
