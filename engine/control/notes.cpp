#include "engine/control/notes.h"

#include <cstddef>
#include <numeric>

#include "engine/control/codsel.h"
#include "engine/control/stages.h"

namespace orv::engine {

namespace {

std::string count_of(long long n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// Blank fields read as 0, per variable.  An ordered item's 0 is a category
// of its own: the line says whether the blanks made that category or
// joined answers of 0.
void blank_fields(const JOBSET& job, const RUNDATA& run, std::vector<std::string>& notes) {
    const std::vector<long long>& blanks = run.TALLY.blank_fields;
    const long long total = std::accumulate(blanks.begin(), blanks.end(), 0LL);
    if (total == 0) return;
    notes.push_back("WARNING: " + count_of(total, "blank field", "blank fields") +
                    " of the data file read as 0 (no missing-value code):");
    const bool labels = is_word(job.LABOPT, "LABELS");
    const bool ordered = job.METRIC == "OR";
    const auto nsubj = static_cast<std::size_t>(job.NSUBJ);
    for (std::size_t v = 0; v < blanks.size(); ++v) {
        if (blanks[v] == 0) continue;
        std::string line = "  Variable " + std::to_string(v + 1);
        if (labels && v < job.VARLAB.size()) line += " (" + trimmed(job.VARLAB[v]) + ")";
        line += ": " + count_of(blanks[v], "blank field", "blank fields");
        if (ordered) {
            long long zeros = 0;
            for (std::size_t i = 0; i < nsubj; ++i) zeros += run.X[i + v * nsubj] == 0.0;
            line += zeros == blanks[v] ? ", which made category 0 (ordered item)"
                                       : ", which joined category 0 (ordered item)";
        }
        notes.push_back(line);
    }
}

// Records after the declared subjects: the file holds more than was read.
void more_subjects(const JOBSET& job, const RUNDATA& run, std::vector<std::string>& notes) {
    const long long after = run.TALLY.records_after;
    const auto per = static_cast<long long>(run.TALLY.records_per_subject);
    // No subject read (none declared): the records cannot be told as subjects.
    if (after == 0 || per == 0) return;
    const long long rest = after % per;
    std::string held = count_of(job.NSUBJ + after / per, "subject", "subjects");
    if (rest > 0) held += " and " + count_of(rest, "record", "records") + " more";
    notes.push_back("WARNING: The data file holds " + held + ", more than the " + std::to_string(job.NSUBJ) +
                    " declared on >DATA:;");
    notes.push_back("  only the first " + std::to_string(job.NSUBJ) + " subjects were read");
}

}  // namespace

std::vector<std::string> input_notes(const JOBSET& job, const RUNDATA& run) {
    std::vector<std::string> notes;
    if (never_smoothed(job)) {
        notes.push_back("NOTE: Smoothing (SM on >METRIC:) was asked for and not done:");
        notes.push_back("  Pearson correlations of raw data are never smoothed");
    }
    if (raw_said_smoothed(job)) {
        notes.push_back("NOTE: PS on >METRIC: (smoothed before) applies to a correlation matrix");
        notes.push_back("  read as input; the correlations of the raw data were not smoothed");
    }
    // A correlation matrix read as input is smoothed in memory only.
    if (job.SMOOPT == "SM" && job.METRIC == "CO" && is_word(job.DATTYP, "COR") && CODSEL(job, "SMO")) {
        notes.push_back("NOTE: SMO on >OUTPUT: writes no .smo file for a correlation matrix");
        notes.push_back("  read as input (metric CO)");
    }
    blank_fields(job, run, notes);
    more_subjects(job, run, notes);
    return notes;
}

}  // namespace orv::engine
