/*
 * Builds and raises the fatal stop for an input file that ends before its declared count.
 * ends_after forms the shared message, and each stop_file_ends hands it to FATAL; the form with a
 * cause goes through a layout that puts the cause on the line below. held_for builds the HELD text
 * that callers pass in.
 */
#include "engine/control/short_file.h"

#include "engine/common/fatal.h"

namespace orv::engine {

namespace {

std::string ends_after(const std::string& file, long long records, const std::string& held) {
    // A count of exactly 1 takes the singular, "ends after 1 record, with"; a count of 0 or 2
    // gives "records".
    return "FATAL ERROR: File " + file + " ends after " + std::to_string(records) +
           (records == 1 ? " record, with " : " records, with ") + held;
}

}  // namespace

void stop_file_ends(const std::string& file, long long records, const std::string& held) {
    FATAL(ends_after(file, records, held));
}

void stop_file_ends(const std::string& file, long long records, const std::string& held, const std::string& cause) {
    static const rt::Format layout = rt::parse_format("(T30,A,/,T30,A,/,/)");
    FATAL(layout, ends_after(file, records, held), cause);
}

std::string held_for(std::size_t count, const char* what, long long declared, const char* things,
                     const char* keyword) {
    return std::to_string(count) + " " + what + " for the " + std::to_string(declared) + " " + things +
           " declared on " + keyword;
}

}  // namespace orv::engine
