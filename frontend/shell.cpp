/*
 * Tracks the main window's job and report state and reads the engine's text. A job file that was
 * read or written enables running until run_refused_until_saved; run_started stamps the report
 * before the run, so that report_is_new and judge_run can tell whether the run rewrote it.
 * OutputTail takes the engine's console output in arbitrary chunks and keeps only its last
 * paragraph outside the banner box, plus any fatal line and the stop marker. judge_run then turns
 * how the engine ended, together with that text and the report's stamps, into whether the report
 * is shown and what message the user sees.
 */
#include "frontend/shell.h"

#include <sys/stat.h>

#include <algorithm>

#include "frontend/text_rules.h"

namespace orv::frontend {

void job_file_read_or_written(ShellState& s, const std::string& path) {
    s.open_file = path;
    s.run_allowed = true;
}

void run_refused_until_saved(ShellState& s) { s.run_allowed = false; }

// Both conditions are needed: a run needs a job file name, and an edit after reading or saving
// withdraws permission.
bool may_run(const ShellState& s) { return s.run_allowed && !s.open_file.empty(); }

void run_started(ShellState& s, const std::string& path) {
    s.report = path;
    s.report_before = stamp_of(path);
}

bool report_is_new(const ShellState& s) {
    const FileStamp after = stamp_of(s.report);
    // The stamp includes size, nanosecond modification time and inode, so a report rewritten with
    // the same size, or replaced by a new file, still differs; a report that is missing after the
    // run is never new.
    return after.exists && after != s.report_before;
}

bool report_is_empty(const ShellState& s) { return stamp_of(s.report).size == 0; }

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimmed(std::string_view line) {
    const std::size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    return line.substr(first, line.find_last_not_of(" \t\r") - first + 1);
}

// A quoted name runs to its closing quote, with a doubled quote standing for one quote, so
// 'a''b.out' gives a'b.out; an unquoted name stops at a blank, comma or carriage return.
std::string name_after_keyword(std::string_view rest) {
    std::size_t i = 0;
    while (i < rest.size() && is_blank(rest[i])) ++i;
    std::string name;
    if (i < rest.size() && (rest[i] == '\'' || rest[i] == '"')) {
        const char quote = rest[i++];
        while (i < rest.size()) {
            if (rest[i] == quote) {
                if (i + 1 < rest.size() && rest[i + 1] == quote) {
                    name += quote;
                    i += 2;
                    continue;
                }
                break;
            }
            name += rest[i++];
        }
        return name;
    }
    while (i < rest.size() && !is_blank(rest[i]) && rest[i] != ',' && rest[i] != '\r') name += rest[i++];
    return name;
}

}  // namespace

std::optional<std::string> report_name(std::string_view text) {
    static constexpr std::string_view keyword = ">OUTFILE:";
    std::size_t start = 0;
    // Using <= lets the last line be examined even without a final newline; after it, start is
    // size + 1 and the loop ends.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        while (!line.empty() && is_blank(line.front())) line.remove_prefix(1);
        if (upper_equals(line.substr(0, keyword.size()), keyword)) {
            std::string name = name_after_keyword(line.substr(keyword.size()));
            // Only the first >OUTFILE: line counts; an empty name there returns nothing rather
            // than searching further.
            if (name.empty()) return std::nullopt;
            return name;
        }
        start = end + 1;
    }
    return std::nullopt;
}

TextKind text_kind(std::string_view text) {
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = trimmed(text.substr(start, end - start));
        start = end + 1;
        // Lines starting with '*' are skipped like blank lines; the first other line decides, '>'
        // meaning command text.
        if (line.empty() || line.front() == '*') continue;
        return line.front() == '>' ? TextKind::Command : TextKind::Report;
    }
    return TextKind::Empty;
}

std::string replace_question(TextKind text, const FileOnDisk& target) {
    // An empty question means no confirmation is needed.
    if (!target.exists) return {};
    // Only a clash of two known, different kinds gets the kind-specific wording.
    if (text == target.kind || text == TextKind::Empty || target.kind == TextKind::Empty)
        return target.path + " already exists.\nDo you want to replace it?";
    return text == TextKind::Command
               ? target.path + " holds a report, not command text.\nWrite the command text over the report?"
               : target.path + " holds command text.\nWrite the report over the command file?";
}

std::string offered_name(TextKind text, const FileOnDisk& own, const FileOnDisk& report, const std::string& start) {
    if (!own.path.empty() && own.kind == text) return own.path;
    if (text == TextKind::Report && !report.path.empty() && report.kind == text) return report.path;
    // Otherwise the dialog starts in the directory of the text's own file: "/" for a file at the
    // root, and START when the path has no slash, empty included.
    const std::size_t slash = own.path.rfind('/');
    if (slash == std::string::npos) return start;
    return slash == 0 ? "/" : own.path.substr(0, slash);
}

std::string resolve_in(const std::string& working_directory, const std::string& name) {
    if (!name.empty() && name.front() == '/') return name;
    if (working_directory.empty() || working_directory.back() == '/') return working_directory + name;
    return working_directory + "/" + name;
}

std::vector<std::string> engine_candidates(const std::string& program_directory,
                                           const std::string& start_directory) {
    std::vector<std::string> out{resolve_in(program_directory, kEngineName)};
    const std::string second = resolve_in(start_directory, kEngineName);
    // Two equal directories yield one candidate, and the program directory is always tried first.
    if (second != out.front()) out.push_back(second);
    return out;
}

FileStamp stamp_of(const std::string& path) {
    struct stat st {};
    // A file that cannot be stat-ed gets a value-initialized stamp.
    if (::stat(path.c_str(), &st) != 0) return {};
    return {true, static_cast<std::uintmax_t>(st.st_size),
            static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
            static_cast<std::uint64_t>(st.st_ino)};
}

std::string last_fatal_line(std::string_view text) {
    std::string_view found;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(start, end - start);
        // The last matching line wins, so later fatal lines replace earlier ones.
        if (line.find("FATAL ERROR") != std::string_view::npos) found = line;
        start = end + 1;
    }
    return std::string(trimmed(found));
}

namespace {

// The rule above and below the banner's box: "0", a row of "=", "0".
bool banner_rule(std::string_view line) {
    // The size test keeps "00" from counting as a rule.
    return line.size() > 2 && line.front() == '0' && line.back() == '0' &&
           line.substr(1, line.size() - 2).find_first_not_of('=') == std::string_view::npos;
}

bool names_an_error(std::string_view line) {
    static constexpr std::string_view word = "ERROR";
    // The bound i + word.size() <= size avoids unsigned underflow on lines shorter than the word.
    for (std::size_t i = 0; i + word.size() <= line.size(); ++i)
        if (upper_equals(line.substr(i, word.size()), word)) return true;
    return false;
}

// A paragraph longer than this keeps its last lines.
constexpr std::size_t kParagraphLines = 64;

}  // namespace

void OutputTail::add_line(std::string_view line) {
    // The raw line is searched before trimming, and a fatal line is kept even when it falls inside
    // the banner.
    if (std::string fatal = last_fatal_line(line); !fatal.empty()) fatal_ = std::move(fatal);
    const std::string_view text = trimmed(line);
    if (text == kStoppedByUserLine) {
        stopped_by_user_ = true;
        return;
    }
    if (banner_rule(text)) {
        // Each rule toggles the state, so the rules above and below the box bracket it, and a
        // paragraph never spans the banner.
        in_banner_ = !in_banner_;
        paragraph_.clear();
        paragraph_ended_ = false;
        return;
    }
    if (in_banner_ || text == "Stop - Program terminated." || text == "Press Enter to continue") return;
    if (text.empty()) {
        // The paragraph is not cleared yet, so trailing blank lines leave the last paragraph in
        // place; the next text line starts a new one.
        paragraph_ended_ = true;
        return;
    }
    if (paragraph_ended_) paragraph_.clear();
    paragraph_ended_ = false;
    paragraph_.emplace_back(text);
    if (paragraph_.size() > kParagraphLines) paragraph_.pop_front();
}

void OutputTail::append(std::string_view bytes) {
    for (char c : bytes) {
        if (c == '\n') {
            add_line(partial_);
            partial_.clear();
        } else if (c != '\r' && partial_.size() < kLineChars) {
            partial_ += c;
        }
    }
}

std::string OutputTail::last_message() const {
    // An unfinished last line counts as the engine left it.
    OutputTail all = *this;
    if (!all.partial_.empty()) all.add_line(all.partial_);
    const std::deque<std::string>& lines = all.paragraph_;
    // The message starts at the first line naming an error, or at the start of the paragraph if
    // none does, and takes at most kLines lines.
    auto from = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return names_an_error(l); });
    if (from == lines.end()) from = lines.begin();
    std::string out;
    for (std::size_t n = 0; from != lines.end() && n < kLines; ++from, ++n) out += (n ? "\n" : "") + *from;
    return out;
}

RunVerdict judge_run(const EngineEnd& end, const std::string& report, bool report_is_new, bool report_is_empty) {
    const std::string engine = kEngineName;
    if (!end.started) return {false, engine + " could not be started: " + end.start_error};
    if (end.stopped_by_user)
        return {false, engine + " was stopped by the user.\n\nThe window keeps what it showed" +
                           (report_is_new ? "; the report " + report + " holds what the stopped run wrote."
                                          : ".")};
    // Success with a missing or empty report is still reported as a failure to show.
    const bool shown = report_is_new && !report_is_empty;
    if (!end.crashed && end.exit_status == 0) {
        if (shown) return {true, ""};
        return {false, report_is_new ? engine + " wrote an empty report " + report + "; it is not shown."
                                     : engine + " ended without writing the report " + report + "."};
    }
    std::string message = end.crashed ? engine + " ended abnormally."
                                      : engine + " stopped with exit status " + std::to_string(end.exit_status) + ".";
    // The captured message is preferred when it names an error or no fatal line was seen;
    // otherwise the fatal line explains the failure.
    const std::string& why = names_an_error(end.message) || end.fatal.empty() ? end.message : end.fatal;
    if (!why.empty()) message += "\n\n" + why;
    message += shown           ? "\n\nThe report it wrote, " + report + ", is shown."
               : report_is_new ? "\n\nThe report it wrote, " + report + ", is empty; the window keeps its text."
                               : "\n\nIt wrote no new report; " + report + " is not shown.";
    // Even a failed run shows its report when it wrote a new, non-empty one.
    return {shown, message};
}

}  // namespace orv::frontend
