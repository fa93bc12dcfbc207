// HEYWRN: a warning record exactly for communalities above 1.00000001.
#include "engine/stats/heywrn.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/common/units.h"
#include "runtime/units.h"
#include "support/files.h"

namespace orv::engine {
namespace {

// Opens LURPT on a new file in a temporary folder, lets HEYWRN write to it and closes the unit
// before reading the file back, so the result is all HEYWRN wrote: empty when no communality
// warns.
std::string run(const std::vector<double>& comm) {
    const orv::testing::TempDir tmp("orv_heywrn");
    const std::string path = (tmp / "heywrn.out").string();
    rt::open_unit_or_fail(LURPT, path, {rt::OpenStatus::Replace, false});
    HEYWRN(comm, static_cast<int>(comm.size()), LURPT);
    rt::close_unit(LURPT);
    return orv::testing::read_file(path);
}

// The expected record for one variable; the number is passed as its padded four-character field,
// e.g. "   4" for variable 4.
std::string line(const char* number) {
    return std::string("\n          ****WARNING !!! HEYWOOD CASE FOR VARIABLE  ") + number + " ****\n";
}

TEST(Heywrn, WarnsStrictlyAboveTheLimit) {
    EXPECT_EQ(HEYWOOD_LIMIT, 1.00000001);
    EXPECT_EQ(run({0.5, 1.0, 1.00000001, 0.99}), "");
    // Only the 4th (1.0000001) and 6th (1.7) values exceed the limit; 1.00000001 equals it and
    // gets no record.
    EXPECT_EQ(run({0.5, 1.0, 1.00000001, 1.0000001, 0.3, 1.7}), line("   4") + line("   6"));
    // The next double above the limit already counts.
    EXPECT_EQ(run({std::nextafter(1.00000001, 2.0)}), line("   1"));
    // Variable 1000 fills its four-character field with no leading blank.
    std::vector<double> many(1000, 0.2);
    many[999] = 1.01;
    EXPECT_EQ(run(many), line("1000"));
}

}  // namespace
}  // namespace orv::engine
