// The command-file reader.  The command file is read strictly in sequence,
// one read per expected line: every line must stand in its place, and a line
// that is missing or out of place stops the run with a message naming the
// keyword expected there.  Keywords and option words are upper-cased and
// left-adjusted (UPCASE) and compared as read, cut to their field widths.
#include "engine/control/rdjob.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <string_view>

#include "engine/common/fatal.h"
#include "engine/common/opnmat.h"
#include "engine/common/units.h"
#include "engine/control/finite.h"
#include "engine/control/short_file.h"
#include "engine/control/upcase.h"
#include "runtime/formatted_io.h"
#include "runtime/io_error.h"
#include "runtime/list_io.h"
#include "runtime/units.h"

namespace orv::engine {

namespace {

// Record layouts of the reader's formatted lines and window messages.
struct Layouts {
    rt::Format a1 = rt::parse_format("(A1)");
    rt::Format a7 = rt::parse_format("(A7)");
    rt::Format title = rt::parse_format("(A7,A80)");
    rt::Format item = rt::parse_format("(A200)");
    rt::Format format = rt::parse_format("(A8,A80)");
    rt::Format items_read = rt::parse_format("(T30,A22)");
    rt::Format t30 = rt::parse_format("(T30,A,/,/)");
    rt::Format t30a38 = rt::parse_format("(T30,A38,/,/)");
    rt::Format t30a39 = rt::parse_format("(T30,A39,/,/)");
    rt::Format t30a40 = rt::parse_format("(T30,A40,/,/)");
    rt::Format t30a41 = rt::parse_format("(T30,A41,/,/)");
    rt::Format t30a50 = rt::parse_format("(T30,A50,/,/)");
    rt::Format promax = rt::parse_format("(T29,A37,/,T30,A,/,/)");
    rt::Format t29a41 = rt::parse_format("(T29,A41,/,/)");
    rt::Format raw_data = rt::parse_format("(/,/,T30,A42,/,T30,A,/,/)");
    rt::Format plots = rt::parse_format("(T30,A50,/,T30,A32,/,/)");
};

const Layouts& layouts() {
    static const Layouts l;
    return l;
}

// Room for an option word as written, to name it when it is refused.
constexpr std::size_t kWordAsWritten = 40;

// A blank-padded word of `width` characters.
std::string padded(std::string_view word, std::size_t width) {
    std::string text(width, ' ');
    text.replace(0, std::min(word.size(), width), word.substr(0, width));
    return text;
}


// A file name read as blank would make the open ask the host for one, which
// takes the command-line argument: the command file itself.
void require_name(const std::string& name, std::string_view keyword) {
    if (trimmed(name).empty()) FATAL("FATAL ERROR: The " + std::string(keyword) + " line names no file");
}

// Steps back over the line just read, so that the next read sees it again.
void give_back() { rt::backspace_unit(LUJOB); }

// A keyword line whose values run on into the next keyword line: the
// values the line needs are not there.
struct ValuesMissing {};

// The command file's records for one statement.  A keyword line with too
// few values is continued on the next line, but not on a line that starts
// with a keyword: that one stands in its own place.
class KeywordLineSource final : public rt::RecordSource {
public:
    explicit KeywordLineSource(bool checked) : checked_(checked) {}
    bool next_record(std::string& record) override {
        // The file ending after the keyword leaves its values missing too.
        if (!unit_.next_record(record)) {
            if (checked_ && keyword_read_) throw ValuesMissing();
            return false;
        }
        const std::size_t first = record.find_first_not_of(" \t\r");
        if (first == std::string::npos) return true;
        if (checked_ && keyword_read_ && record[first] == '>') throw ValuesMissing();
        keyword_read_ = true;
        return true;
    }
    rt::IoError error(rt::IoErrorKind kind, std::string detail) const override {
        return unit_.error(kind, std::move(detail));
    }

private:
    rt::UnitSource unit_{LUJOB};
    bool checked_;
    bool keyword_read_ = false;  // a record that is not blank was read
};

// One list-directed statement on the command file.  A CHECKED statement
// stops at the next keyword line (ValuesMissing).
class Line {
public:
    explicit Line(bool checked = true) : source_(checked), in_(source_) {}
    rt::ListInput& in() { return in_; }
    void end() { in_.finish(); }

private:
    KeywordLineSource source_;
    rt::ListInput in_;
};

// Reads the KEYWORD line with READ, which reads its keyword into KEY first;
// values missing before the next keyword line stop the run naming the
// keyword and what it needs.  A line of another keyword in its place is
// left to the caller, which names the keyword missing.
template <typename Read>
void values_of(std::string_view keyword, std::string_view needs, const std::string& key, Read&& read) {
    try {
        read();
    } catch (const ValuesMissing&) {
        std::string read_key = key;
        UPCASE(read_key);
        if (read_key != keyword) return;
        FATAL("FATAL ERROR: The " + std::string(keyword) + " line lacks values: it needs " + std::string(needs));
    }
}

// An unknown WORD on the KEYWORD line, refused with the words allowed.
[[noreturn]] void refuse_word(std::string_view keyword, const std::string& word, std::string_view allowed) {
    FATAL("FATAL ERROR: Unrecognized word " + trimmed(word) + " on " + std::string(keyword) + " line; use " +
          std::string(allowed));
}

// True when `read` met the end of the command file: no line is left where
// a keyword line should stand.  Such a file lacks the keyword, and the
// caller gives the keyword's own message.
template <typename Read>
bool at_end(Read&& read) {
    try {
        read();
        return false;
    } catch (const rt::IoError& e) {
        if (e.kind() != rt::IoErrorKind::EndOfFile) throw;
        return true;
    }
}

// Reads a keyword of `width` characters and the given items in one
// list-directed read; the keyword comes back upper-cased, blank when the
// command file has ended.
template <typename... Items>
void read_keyword_line(bool checked, std::string& key, Items&... items) {
    Line line(checked);
    if (at_end([&] { line.in() >> key; })) return;
    if constexpr (sizeof...(items) > 0) (line.in() >> ... >> items);
    line.end();
}

template <typename... Items>
std::string keyword_line(std::size_t width, Items&... items) {
    std::string key(width, ' ');
    read_keyword_line(false, key, items...);
    UPCASE(key);
    return key;
}

// keyword_line for the line of KEYWORD, whose values must stand before the
// next keyword line: NEEDS says what they are.
template <typename... Items>
std::string keyword_values(std::string_view keyword, std::string_view needs, Items&... items) {
    std::string key(keyword.size(), ' ');
    values_of(keyword, needs, key, [&] { read_keyword_line(true, key, items...); });
    UPCASE(key);
    return key;
}

void upcase_all(std::string& a) { UPCASE(a); }
template <typename... Rest>
void upcase_all(std::string& a, Rest&... rest) {
    UPCASE(a);
    upcase_all(rest...);
}

// Comment lines (a "*" in column 1) before >TITLE:, then the title.
void read_title(JOBSET& job) {
    const Layouts& f = layouts();
    std::string first(1, ' ');
    bool ended = false;
    do {
        ended = at_end([&] { rt::read(LUJOB, f.a1, first); });
    } while (!ended && first == "*");

    std::string key(7, ' ');
    job.JOBTTL = blank_text(80);
    if (!ended) {
        give_back();
        rt::read(LUJOB, f.title, key, job.JOBTTL);
    }
    UPCASE(key);
    if (key != ">TITLE:") {
        rt::write_list(LUCON, "FATAL ERROR: Keyword  >TITLE:   missing");
        throw rt::Stop{"", 1};
    }
}

void read_data(JOBSET& job) {
    const Layouts& f = layouts();
    std::string key(6, ' ');
    job.DATFIL = blank_text(kPathWidth);
    values_of(">DATA:", "the data file, the number of variables and the number of subjects", key, [&] {
        if (Line line; !at_end([&] { line.in() >> key; })) {
            line.in().path(job.DATFIL);
            line.in() >> job.NVAR >> job.NSUBJ;
            line.end();
        }
    });
    UPCASE(key);
    if (key != ">DATA:") FATAL(f.t30a38, "FATAL ERROR: Keyword  >DATA:   missing");
    require_name(job.DATFIL, ">DATA:");
    // Counts below 1 would size every array of the run from garbage.  The
    // subject count sizes only the raw data: it is checked once the input
    // type is known.
    if (job.NVAR < 1) FATAL("FATAL ERROR: Number of variables on >DATA: must be at least 1");
}

// The optional >ITEMS: line and the item texts it names.
void read_items(JOBSET& job) {
    const Layouts& f = layouts();
    job.ITMKEY = blank_text(7);
    // At the end of the file the report line is missing: nothing to give back.
    if (at_end([&] { rt::read(LUJOB, f.a7, job.ITMKEY); })) return;
    UPCASE(job.ITMKEY);
    if (job.ITMKEY == ">ITEMS:") {
        give_back();
        std::string key(7, ' ');
        job.ITMNAM = blank_text(kPathWidth);
        values_of(">ITEMS:", "the item file", key, [&] {
            Line line;
            line.in() >> key;
            line.in().path(job.ITMNAM);
            line.end();
        });
        require_name(job.ITMNAM, ">ITEMS:");

        // One record per text, read one at a time (as the one read of all
        // texts under (A200) would by reversion), so that the texts take
        // only what the file holds.
        rt::open_unit_or_fail(LUTMP, trimmed(job.ITMNAM), {rt::OpenStatus::Old, true});
        const auto nvar = static_cast<std::size_t>(job.NVAR);
        job.ITMTXT.clear();
        std::string text = blank_text(200);
        while (job.ITMTXT.size() < nvar) {
            try {
                rt::read(LUTMP, f.item, text);
            } catch (const rt::IoError& e) {
                if (!end_of_file(e)) throw;
                stop_file_ends(rt::unit_file_name(LUTMP), static_cast<long long>(job.ITMTXT.size()),
                               held_for(job.ITMTXT.size(), "item texts", job.NVAR, "variables", ">DATA:"));
            }
            job.ITMTXT.push_back(text);
        }
        rt::close_unit(LUTMP);
        rt::write(LUCON, f.items_read, "Items read sucessfully");
    } else if (job.ITMKEY == ">OUTFIL") {
        give_back();
    }
    // Any other line is dropped.
}

void read_outfile(JOBSET& job) {
    const Layouts& f = layouts();
    std::string key(9, ' ');
    job.OUTFIL = blank_text(kPathWidth);
    // The word as written, for the message that refuses it; the field keeps
    // its leftmost characters.
    std::string verbosity = blank_text(kWordAsWritten);
    values_of(">OUTFILE:", "the report file and SHORT or LONG", key, [&] {
        if (Line line; !at_end([&] { line.in() >> key; })) {
            line.in().path(job.OUTFIL);
            line.in() >> verbosity;
            line.end();
        }
    });
    upcase_all(key, verbosity);
    job.VERBOS = padded(verbosity, 5);
    if (key != ">OUTFILE:") FATAL(f.t30a41, "FATAL ERROR: Keyword  >OUTFILE:   missing");
    require_name(job.OUTFIL, ">OUTFILE:");
    if (!is_word(verbosity, "SHORT") && !is_word(verbosity, "LONG"))
        refuse_word(">OUTFILE:", verbosity, "SHORT or LONG");
}

void read_metric(JOBSET& job) {
    const Layouts& f = layouts();
    job.METRIC = blank_text(2);
    job.DATTYP = blank_text(4);
    job.SMOOPT = blank_text(2);
    std::string key = keyword_values(">METRIC:", "the metric, the input type and the smoothing option", job.METRIC,
                                     job.DATTYP, job.SMOOPT);
    upcase_all(job.METRIC, job.DATTYP, job.SMOOPT);
    if (key != ">METRIC:") FATAL(f.t30a50, "FATAL ERROR: Keyword  >METRIC:   missing");
    static constexpr std::string_view metrics[] = {"DC", "CD", "IP", "OR", "CO", "DI"};
    static constexpr std::string_view types[] = {"FLD2", "FLD1", "RAW", "COR"};
    const bool metric_ok = std::any_of(std::begin(metrics), std::end(metrics),
                                       [&](std::string_view m) { return is_word(job.METRIC, m); });
    const bool type_ok =
        std::any_of(std::begin(types), std::end(types), [&](std::string_view t) { return is_word(job.DATTYP, t); });
    if (!metric_ok || !type_ok) FATAL(f.t30a50, "FATAL ERROR: Unrecognized keyword on >METRIC: line");
    // A correlation or loading matrix is read whatever the subject count.
    // Correlations of raw data need two subjects, and Pearson correlations
    // (metrics CO and IP) two variables.
    if (is_word(job.DATTYP, "RAW") && job.NSUBJ < 1)
        FATAL("FATAL ERROR: Number of subjects on >DATA: must be at least 1");
    if (is_word(job.DATTYP, "RAW") && job.NSUBJ == 1)
        FATAL("FATAL ERROR: One subject on >DATA: has no correlations: raw data need at least 2 subjects");
    if (is_word(job.DATTYP, "RAW") && (job.METRIC == "CO" || job.METRIC == "IP") && job.NVAR < 2)
        FATAL("FATAL ERROR: One variable on >DATA: has no correlations: metric " + job.METRIC +
              " needs at least 2 variables");
}

void read_phi(JOBSET& job) {
    std::string key(5, ' ');
    job.PHIFIL = blank_text(kPathWidth);
    values_of(">PHI:", "the factor correlation file", key, [&] {
        if (Line line; !at_end([&] { line.in() >> key; })) {
            line.in().path(job.PHIFIL);
            line.end();
        }
    });
    UPCASE(key);
    if (key != ">PHI:") FATAL(layouts().t30a50, "FATAL ERROR: Keyword  >PHI:   missing");
    require_name(job.PHIFIL, ">PHI:");
}

void open_raw_data(const JOBSET& job) {
    // The data file must exist: a missing one is not created empty.
    open_input(LUDAT, trimmed(job.DATFIL), layouts().raw_data, "FATAL ERROR! Problem opening Raw Data File");
}

// The guessing-parameter line of metric DC (its keyword is not checked) and
// the NVAR parameters of the file it names, laid out freely.
void read_guessing(JOBSET& job) {
    std::string key(8, ' ');
    job.CPRFIL = blank_text(kPathWidth);
    // The keyword is not checked, but the line must be there.
    bool present = false;
    values_of(">CPARAM:", "the guessing-parameter file", key, [&] {
        if (Line line; !at_end([&] { line.in() >> key; })) {
            line.in().path(job.CPRFIL);
            line.end();
            present = true;
        }
    });
    if (!present) FATAL("FATAL ERROR: Keyword  >CPARAM:   missing");
    require_name(job.CPRFIL, ">CPARAM:");
    job.CPRFLG = 1;
    rt::open_unit_or_fail(LUCPR, trimmed(job.CPRFIL), {rt::OpenStatus::Old, true});
    rt::UnitSource unit(LUCPR);
    CountingSource source(unit);
    rt::ListInput in(source);
    // The parameters grow with the values read; those a slash leaves out
    // are added as zeros once the data have met the variable count (CORSTG).
    const auto nvar = static_cast<std::size_t>(job.NVAR);
    job.CPARM.clear();
    job.CPRTXT.clear();
    try {
        while (job.CPARM.size() < nvar && !in.ended()) {
            double c = 0.0;
            in >> c;
            if (!std::isfinite(c)) stop_not_finite(rt::unit_file_name(LUCPR), source.records(), c);
            job.CPARM.push_back(c);
            job.CPRTXT.push_back(in.value_text());
        }
    } catch (const rt::IoError& e) {
        if (!end_of_file(e)) throw;
        stop_file_ends(rt::unit_file_name(LUCPR), source.records(),
                       held_for(job.CPARM.size(), "guessing parameters", job.NVAR, "variables", ">DATA:"));
    }
    in.finish();
}

void read_model(JOBSET& job) {
    const Layouts& f = layouts();
    job.MODTYP = blank_text(4);
    job.LABOPT = blank_text(15);
    job.SRTOPT = blank_text(15);
    std::string key = keyword_values(">MODEL:", "the model, the number of factors and the label and sort options",
                                     job.MODTYP, job.NFAC, job.LABOPT, job.SRTOPT);
    upcase_all(job.MODTYP, job.LABOPT, job.SRTOPT);
    if (key != ">MODEL:") FATAL(f.t30a39, "FATAL ERROR: Keyword  >MODEL:   missing");
    // NFAC of 0 or below ends an extraction job after the correlations, but
    // model ROT goes straight to the rotation of NFAC factors read from its
    // loading file: below 1 it has nothing to rotate.  More factors than
    // variables cannot be extracted or rotated.  CMT and TRP jobs end
    // before any factor is formed, so they run whatever the count.
    if (is_word(job.MODTYP, "ROT") && job.NFAC < 1)
        FATAL("FATAL ERROR: Number of factors on >MODEL: must be at least 1");
    const bool factored = !is_word(job.MODTYP, "CMT") && !is_word(job.MODTYP, "TRP");
    if (factored && job.NFAC > job.NVAR)
        FATAL("FATAL ERROR: Number of factors on >MODEL: exceeds number of variables");
}

void read_rotate(JOBSET& job) {
    const Layouts& f = layouts();
    job.ROTMTH = blank_text(8);
    std::string key = keyword_values(">ROTATE:", "the rotation method", job.ROTMTH);
    UPCASE(job.ROTMTH);
    if (key != ">ROTATE:") FATAL(f.t29a41, "FATAL ERROR: Keyword >ROTATE:    missing");

    // The methods with a parameter read their line again; the method word
    // read the second time is not kept, so ROTMTH stays upper case.
    std::string again(8, ' '), word(8, ' ');
    job.ROTNAM = blank_text(25);
    if (is_word(job.ROTMTH, "VARIMAX")) {
        job.ROTNAM = padded("Varimax", 25);
    } else if (is_word(job.ROTMTH, "WVARIMAX")) {
        job.ROTNAM = padded("Weighted Varimax", 25);
    } else if (is_word(job.ROTMTH, "NONE")) {
        job.ROTNAM = padded("None", 25);
    } else if (is_word(job.ROTMTH, "OBLIMIN")) {
        job.ROTNAM = padded("Oblimin", 25);
        give_back();
        keyword_line(8, word, job.DELTA);
        // NaN is refused with the values above 0.0, minus infinity as the
        // other parameters that are not finite numbers are.
        if (!(job.DELTA <= 0.0)) {
            // The stop's own line, then the rule it means: 0.0 itself passes.
            rt::write_list(LUCON, "*********FATAL ERROR: The Oblimin Delta parameter must be less than 0.0*********");
            rt::write_list(LUCON, "The Oblimin Delta must be 0.0 or below, for example OBLIMIN 0.0 or OBLIMIN -0.5");
            throw rt::Stop{"", 1, true};
        }
        if (!std::isfinite(job.DELTA)) FATAL("FATAL ERROR: The Oblimin Delta parameter must be a finite number");
    } else if (is_word(job.ROTMTH, "PROMAX")) {
        job.ROTNAM = padded("Promax", 25);
        give_back();
        try {
            keyword_line(8, word, job.POWER);
        } catch (const rt::IoError&) {
            FATAL(f.promax, "FATAL ERROR: Promax requires a power",
                  "The power is a whole number of 1 or more, for example PROMAX 4");
        }
        // The target needs a positive power.
        if (job.POWER < 1) FATAL("FATAL ERROR: The Promax power must be at least 1");
    } else if (is_word(job.ROTMTH, "HK")) {
        job.ROTNAM = padded("Harris-Kaiser", 25);
        give_back();
        keyword_values(">ROTATE:", "the Harris-Kaiser parameter after HK", word, job.HKPAR);
        if (!std::isfinite(job.HKPAR)) FATAL("FATAL ERROR: The Harris-Kaiser parameter must be a finite number");
    }

    if (is_word(job.SRTOPT, "SORT") && is_word(job.ROTMTH, "NONE")) {
        rt::write(LUCON, f.t30, "WARNING: Orvalis does not sort unrotated solutions");
        job.SRTOPT = padded("NOSORT", 15);
    }
    // A single factor is never rotated; ROTNAM keeps the name read.
    if (job.NFAC == 1) job.ROTMTH = padded("NONE", 8);
}

void read_score_and_plot(JOBSET& job) {
    const Layouts& f = layouts();
    job.SCRMTH = blank_text(8);
    std::string key = keyword_values(">SCORE:", "the score method", job.SCRMTH);
    UPCASE(job.SCRMTH);
    if (key != ">SCORE:") FATAL(f.t30a39, "FATAL ERROR: Keyword >SCORE:    missing");
    // Scores need the subjects' data.
    if (is_word(job.DATTYP, "COR")) job.SCRMTH = padded("NOSCORE", 8);

    std::string plot = blank_text(kWordAsWritten);
    key = keyword_values(">PLOT:", "the plot option", plot);
    UPCASE(plot);
    job.PLTOPT = padded(plot, 8);
    if (key != ">PLOT:") FATAL(f.t30a38, "FATAL ERROR: Keyword >PLOT:    missing");
    if (is_word(job.PLTOPT, "ALL") && is_word(job.SCRMTH, "NOSCORE"))
        FATAL(f.plots, "FATAL ERROR: You have requested factor score plots", "without computing factor scores.");
    static constexpr std::string_view plots[] = {"NONE", "LOADINGS", "SCORES", "ALL"};
    if (std::none_of(std::begin(plots), std::end(plots), [&](std::string_view p) { return is_word(plot, p); }))
        refuse_word(">PLOT:", plot, "NONE, LOADINGS, SCORES or ALL");
}

// The narrowest page on which every table of the report holds one column:
// a 15-character row label, its blank, and an F15.3 correlation.
constexpr int kNarrowestPage = 32;

// Values of >TECHNICAL: that the routines they are handed to refuse, named
// as the line names them.  The rotation limits matter only to a job whose
// rotation stage runs; Oblimin takes 0 iterations for its own default, and
// Harris-Kaiser takes any criterion, a negative one for its default.
void check_technical(const JOBSET& job) {
    auto refuse = [](const char* name, const std::string& value, const std::string& rule) {
        FATAL(std::string("FATAL ERROR: Technical parameter ") + name + " on >TECHNICAL: is " + value +
              "; it must be " + rule);
    };
    if (job.PAGEWIDTH < kNarrowestPage)
        refuse("PAGEWIDTH", std::to_string(job.PAGEWIDTH),
               "at least " + std::to_string(kNarrowestPage) + " columns for the report's tables");
    const bool rotated = is_word(job.ROTMTH, "VARIMAX") || is_word(job.ROTMTH, "WVARIMAX") ||
                         is_word(job.ROTMTH, "PROMAX") || is_word(job.ROTMTH, "OBLIMIN") || is_word(job.ROTMTH, "HK");
    if (!rotated || job.NFAC < 2 || is_word(job.MODTYP, "CMT") || is_word(job.MODTYP, "TRP")) return;
    const std::string rotation = " for the " + trimmed(job.ROTNAM) + " rotation";
    const bool oblimin = is_word(job.ROTMTH, "OBLIMIN");
    if (job.ROT_EPS < 0.0 && !is_word(job.ROTMTH, "HK"))
        refuse("ROT_EPS", number_text(job.ROT_EPS), "0 or more" + rotation);
    if (job.ROT_MAXIT < (oblimin ? 0 : 1))
        refuse("ROT_MAXIT", std::to_string(job.ROT_MAXIT), (oblimin ? "0 or more" : "at least 1") + rotation);
}

// The optional >TECHNICAL: line; the engine's defaults when it is absent.
void read_technical(JOBSET& job) {
    if (keyword_line(11) == ">TECHNICAL:") {
        give_back();
        keyword_values(">TECHNICAL:", "COMP_EPS, MAXIT, ROT_EPS, ROT_MAXIT, RNDSTRTS, HYPER_WIDTH, INIT_COM, "
                       "PAGEWIDTH and OUTPUT", job.COMP_EPS, job.MAXIT, job.ROT_EPS, job.ROT_MAXIT, job.RNDSTRTS,
                       job.HYPER_WIDTH, job.INIT_COM, job.PAGEWIDTH, job.OUTPUT);
        upcase_all(job.RNDSTRTS, job.OUTPUT, job.INIT_COM);
        // NaN would pass every test of the iterations and the hyperplane
        // count, an infinity would end them at once: neither is a setting.
        const std::pair<const char*, double> reals[] = {
            {"COMP_EPS", job.COMP_EPS}, {"ROT_EPS", job.ROT_EPS}, {"HYPER_WIDTH", job.HYPER_WIDTH}};
        for (const auto& [name, value] : reals)
            if (!std::isfinite(value))
                FATAL(std::string("FATAL ERROR: Technical parameter ") + name + " must be a finite number");
        check_technical(job);
    } else {
        // The defaults stand once, in JOBSET.
        const JOBSET defaults;
        job.COMP_EPS = defaults.COMP_EPS;
        job.MAXIT = defaults.MAXIT;
        job.ROT_EPS = defaults.ROT_EPS;
        job.ROT_MAXIT = defaults.ROT_MAXIT;
        job.RNDSTRTS = defaults.RNDSTRTS;
        job.HYPER_WIDTH = defaults.HYPER_WIDTH;
        job.INIT_COM = defaults.INIT_COM;
        job.PAGEWIDTH = defaults.PAGEWIDTH;
        job.OUTPUT = defaults.OUTPUT;
        give_back();
    }
}

// The >OUTPUT: line: a count, then that many matrix-file codes.
void read_output(JOBSET& job) {
    if (keyword_line(8) != ">OUTPUT:") FATAL(layouts().t30a38, "FATAL ERROR: Keyword >OUTPUT: missing");
    give_back();
    job.OUTCOD.assign(job.OUTCOD.size(), blank_text(3));
    std::string key(8, ' ');
    Line line;
    values_of(">OUTPUT:", "the number of matrix files and their codes", key, [&] { line.in() >> key >> job.NOUTM; });
    // The count is cut toward zero; there are slots for 8 codes, and codes
    // beyond them are ignored with the rest of the line.
    const double slots = static_cast<double>(job.OUTCOD.size());
    const int count = job.NOUTM >= slots ? static_cast<int>(slots) : job.NOUTM >= 1.0 ? static_cast<int>(job.NOUTM) : 0;
    // The codes stand on the line itself: a read that reaches the next
    // keyword line, or the end of the file, has run out of codes.
    auto too_few = [&](int given) {
        FATAL("FATAL ERROR: The count on >OUTPUT: is " + number_text(job.NOUTM) +
              ", larger than the number of codes the line gives (" + std::to_string(given) + ")");
    };
    for (int i = 0; i < count; ++i) {
        std::string& code = job.OUTCOD[static_cast<std::size_t>(i)];
        try {
            if (at_end([&] { line.in() >> code; })) too_few(i);
        } catch (const ValuesMissing&) {
            too_few(i);
        }
        UPCASE(code);
    }
    line.end();
}

void read_format(JOBSET& job) {
    std::string key(8, ' ');
    job.DATFMT = blank_text(80);
    at_end([&] { rt::read(LUJOB, layouts().format, key, job.DATFMT); });
    UPCASE(key);
    if (key != ">FORMAT:") FATAL(layouts().t30a40, "FATAL ERROR: Keyword  >FORMAT:   missing");
    // Raw data and a loading matrix are read through the format: without
    // one the read could say only that the format is bad.
    if (trimmed(job.DATFMT).empty() && (is_word(job.DATTYP, "RAW") || is_word(job.MODTYP, "ROT")))
        FATAL("FATAL ERROR: The >FORMAT: line lacks values: it needs the format of the data file");
}

// Marks every file the job names for reading, read already or to be read
// later, as an input of the run: no report or matrix file may be written
// over one of them.  The data file is named by what the job takes it for.
void mark_inputs(const JOBSET& job) {
    if (!job.JOBPTH.empty()) rt::mark_input(job.JOBPTH, "the command file");
    const char* data = is_word(job.MODTYP, "ROT") || is_word(job.DATTYP, "FLD1") || is_word(job.DATTYP, "FLD2")
                           ? "the loading matrix named on >DATA:"
                       : is_word(job.DATTYP, "COR") ? "the correlation matrix named on >DATA:"
                                                    : "the raw data file named on >DATA:";
    rt::mark_input(job.DATFIL, data);
    if (job.ITMKEY == ">ITEMS:") rt::mark_input(job.ITMNAM, "the item file named on >ITEMS:");
    if (is_word(job.DATTYP, "FLD2")) rt::mark_input(job.PHIFIL, "the factor correlation file named on >PHI:");
    if (is_word(job.METRIC, "DC")) rt::mark_input(job.CPRFIL, "the guessing-parameter file named on >CPARAM:");
}

}  // namespace

void SPLITP(JOBSET& job) {
    job.JOBPTH = rt::unit_file_name(LUJOB);
    const std::size_t slash = job.JOBPTH.rfind('/');
    std::string_view name = job.JOBPTH;
    if (slash == std::string::npos) {
        job.JOBDIR.clear();
    } else {
        job.JOBDIR = job.JOBPTH.substr(0, slash + 1);
        name.remove_prefix(slash + 1);
    }
    job.JOBBAS = padded(name, 15);
}

void RDJOB(JOBSET& job) {
    read_title(job);
    read_data(job);
    read_items(job);
    read_outfile(job);
    read_metric(job);
    if (is_word(job.DATTYP, "FLD2")) read_phi(job);
    if (is_word(job.DATTYP, "RAW")) open_raw_data(job);
    job.CPRFLG = 0;
    if (is_word(job.METRIC, "DC")) read_guessing(job);
    read_model(job);
    read_rotate(job);
    read_score_and_plot(job);
    read_technical(job);
    if (job.OUTPUT == "T") read_output(job);
    read_format(job);
    mark_inputs(job);
    // A report is replaced, never appended to: one left by an earlier run
    // must not pass for this run's.  A relative name is taken from the
    // working directory.
    open_output(LURPT, trimmed(job.OUTFIL), "The report named on >OUTFILE:", rt::OpenStatus::Replace);
}

}  // namespace orv::engine
