#include "engine/control/echojb.h"

#include <cmath>
#include <cstddef>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/common/units.h"
#include "engine/control/stages.h"
#include "runtime/formatted_io.h"
#include "runtime/io_error.h"
#include "runtime/list_io.h"

namespace orv::engine {

namespace {

// The text cut or blank-padded to `width`, as a field of that width holds it.
std::string field(const std::string& text, std::size_t width) {
    std::string out = text.substr(0, width);
    out.resize(width, ' ');
    return out;
}

// VALUE in exponent form, with the letter E also for a three-digit exponent.
std::string exponent_form(double value) {
    const std::string text = rt::format_records(rt::parse_format("(ES9.3)"), value);
    return text.find('E') != std::string::npos ? text : rt::format_records(rt::parse_format("(ES10.3E3)"), value);
}

// VALUE as the edit descriptor EDIT writes it or, when it does not fit that
// field, in the fewest columns that hold it: every number of the head is
// shown in full, never as a field of asterisks; a real of 1e10 or more in
// exponent form rather than as a long line of digits, and one too small
// for the field's decimals in exponent form rather than as zero.
template <typename T>
std::string in_full(const char* edit, T value) {
    if constexpr (std::is_floating_point_v<T>) {
        if (std::fabs(value) >= 1e10) return exponent_form(value);
    }
    const std::string text = rt::format_records(rt::parse_format(edit), value);
    if (text.find('*') == std::string::npos) {
        if constexpr (std::is_floating_point_v<T>) {
            if (value != 0 && text.find_first_of("123456789") == std::string::npos) return exponent_form(value);
        }
        return text;
    }
    std::string wide = edit;
    wide.replace(2, wide.find_first_of(".)") - 2, "0");  // (I4) -> (I0), (F10.9) -> (F0.9)
    return rt::format_records(rt::parse_format(wide), value);
}

void title_block() {
    static const rt::Format format = rt::parse_format(
        "(/,34X,'Orvalis 2.0 ',/,/,"
        "8X,'Exploratory Factor Analysis of Dichotomous, Ordered and Continuous Items',/,"
        "27X,'Tetrachoric, Polychoric and Pearson Correlations',/,/,"
        "32X,'Analysis Report',/,/,"
        "19X,'Written by orvcalc, the Orvalis analysis engine',5(/))");
    rt::write(LURPT, format);
}

void command_listing(const JOBSET& job) {
    static const rt::Format heading = rt::parse_format("('0===========COMMAND LISTING====================0',/)");
    static const rt::Format line_format = rt::parse_format("(A200)");
    static const rt::Format labels_line = rt::parse_format("('>LABELS: Label names . . . ')");
    static const rt::Format closing = rt::parse_format("(/,/,/)");

    rt::write(LURPT, heading);
    rt::rewind_unit(LUJOB);
    const bool nolabels = is_word(field(job.LABOPT, 15), "NOLABELS");
    std::string line = blank_text(200);
    for (int count = 0; count < 100; ++count) {
        try {
            rt::read(LUJOB, line_format, line);
        } catch (const rt::IoError& e) {
            // A command file without its stop line: the listing ends with it.
            if (e.kind() != rt::IoErrorKind::EndOfFile) throw;
            break;
        }
        if (line.compare(0, 7, ">FORMAT") == 0 && nolabels) {
            rt::write(LURPT, line_format, line);
            break;
        }
        if (line.compare(0, 6, ">LABEL") == 0) {
            rt::write(LURPT, labels_line);
            break;
        }
        rt::write(LURPT, line_format, line);
    }
    rt::write(LURPT, closing);
}

void model_block(const JOBSET& job, const std::vector<std::string>& notes) {
    static const rt::Format heading = rt::parse_format("('0==================MODEL=======================0',/)");
    static const rt::Format text = rt::parse_format("(A)");
    static const rt::Format counts = rt::parse_format(
        "('Number of subjects = ',A,/,'Number of factors = ',A,/,'Number of variables = ',A,/,"
        "'Variables are coded: ',A31,/,'The correlation matrix is: ',A10,/,'The rotation is: ',A25)");
    static const rt::Format scores = rt::parse_format("('Factor Scores are: ',A20)");

    rt::write(LURPT, heading);

    const std::string smoopt = field(job.SMOOPT, 2);
    // Pearson correlations of raw data are never smoothed, whatever the
    // option says; PS (smoothed before) holds for a matrix read as input
    // only.
    const bool smoothed = (smoopt == "SM" && !never_smoothed(job)) || (smoopt == "PS" && !raw_said_smoothed(job));
    const std::string smoothing = smoothed ? "Smoothed   " : "Unsmoothed ";

    const std::string metric = field(job.METRIC, 2);
    std::string coding;
    if (metric == "CO") coding = "Continuous";
    else if (metric == "DI" || metric == "DC") coding = "Dichotomous";
    else if (metric == "OR") coding = "Ordered";
    else if (metric == "IP") coding = "Ipsatized";
    else if (metric == "CD") coding = "Continous -> Dichotomous";

    const std::string model = field(job.MODTYP, 4);
    if (is_word(model, "TRP")) rt::write(LURPT, text, "Model = Test of underlying multivariate normality");
    if (job.NFAC > 0) {
        if (is_word(model, "PCA")) rt::write(LURPT, text, "Model = Principal Components Analysis");
        if (is_word(model, "ROT")) rt::write(LURPT, text, "Model = Rotate existing matrix");
        if (is_word(model, "PFA")) rt::write(LURPT, text, "Model = Principal Factor Analysis");
    }

    // A score word outside the three known ones leaves the score text blank.
    const std::string score = field(job.SCRMTH, 8);
    std::string score_text;
    if (is_word(score, "REG")) score_text = "Regression Method";
    else if (is_word(score, "BART")) score_text = "Bartlett Method";
    else if (is_word(score, "NOSCORE")) score_text = "None";

    rt::write(LURPT, counts, in_full("(I6)", job.NSUBJ), in_full("(I3)", job.NFAC), in_full("(I3)", job.NVAR),
              field(coding, 31), field(smoothing, 11),
              field(job.ROTNAM, 25));
    if (metric == "CO") rt::write(LURPT, scores, field(score_text, 20));

    if (metric == "CO" || metric == "IP") rt::write(LURPT, text, "Correlations are Pearson Product Moments");
    else if (metric == "DI" || metric == "CD") rt::write(LURPT, text, "Correlations are tetrachorics");
    else if (metric == "OR") rt::write(LURPT, text, "Correlations are polychorics");
    else if (metric == "DC") rt::write(LURPT, text, "Correlations are tetrachorics corrected for guessing");
    for (const std::string& note : notes) rt::write(LURPT, text, note);
    rt::write_list(LURPT);
}

void technical_block(const JOBSET& job) {
    static const rt::Format heading = rt::parse_format("(/,/,/,'0==============TECHNICAL PARAMETERS============0')");
    static const rt::Format values = rt::parse_format(
        "(/,'Epsilon for Communality Estimation = ',A,/,"
        "'Maximum Iterations for Communality Estimation =',A,/,"
        "'Epsilon for Rotation Accuracy = ',A,/,"
        "'Maximum Iterations for Rotation =',A)");
    static const rt::Format text = rt::parse_format("(A)");
    static const rt::Format hyperplane = rt::parse_format("('Hyperplane width = ',A,/)");

    rt::write(LURPT, heading);
    rt::write(LURPT, values, in_full("(F10.9)", job.COMP_EPS), in_full("(I4)", job.MAXIT),
              in_full("(F10.9)", job.ROT_EPS), in_full("(I4)", job.ROT_MAXIT));
    const std::string starts = field(job.RNDSTRTS, 1);
    if (starts == "T") rt::write(LURPT, text, "Rotate from Random Orientation");
    else if (starts == "F") rt::write(LURPT, text, "Rotate from Unrotated Orientation");
    rt::write(LURPT, hyperplane, in_full("(F5.3)", job.HYPER_WIDTH));
    rt::write_list(LURPT);
}

}  // namespace

void ECHOJB(const JOBSET& job, const std::vector<std::string>& notes) {
    title_block();
    command_listing(job);
    model_block(job, notes);
    technical_block(job);
}

}  // namespace orv::engine
