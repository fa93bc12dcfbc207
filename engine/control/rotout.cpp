/*
 * Prints and writes the results of a rotation: the loading tables, the factor correlation table,
 * and the .fac and .phi matrix files. ROTLAB sizes the labels, SLAB and ORDER, and SRTROW relies
 * on that sizing, so ROTLAB must run first. LODTAB has SRTROW reorder through SRTITM and then
 * prints one table, whose title and trace site follow SRTOPT and LABOPT. ROTCHK ends the run when
 * a matrix holds a value that is not finite. Matrices are column-major, with the row count as the
 * leading dimension.
 */
#include "engine/control/rotout.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "engine/common/opnmat.h"
#include "engine/common/product.h"
#include "engine/common/trace.h"
#include "engine/common/units.h"
#include "engine/control/deflab.h"
#include "engine/stats/srtitm.h"
#include "numlib/routines1/errexit.h"
#include "numlib/routines1/x04cbf.h"
#include "runtime/formatted_io.h"
#include "runtime/host.h"
#include "runtime/io_error.h"
#include "runtime/units.h"

namespace orv::engine {

namespace {

bool is_sort(const JOBSET& job) { return is_word(job.SRTOPT, "SORT"); }
bool is_nosort(const JOBSET& job) { return is_word(job.SRTOPT, "NOSORT"); }
bool is_labels(const JOBSET& job) { return is_word(job.LABOPT, "LABELS"); }
bool is_nolabels(const JOBSET& job) { return is_word(job.LABOPT, "NOLABELS"); }

// Advances the report one line, then prints an NVAR x NFAC matrix in F8.3. With labrow "C" the row
// labels come from labels; with "I" the rows are numbered. Returns the ifail from X04CBF.
int table(const JOBSET& job, std::span<const double> m, std::string_view title, std::string_view labrow,
          std::span<const std::string> labels) {
    int report = LURPT;
    num1::ADVUNIT(1, report);
    int ifail = 0;
    num1::X04CBF("G", "N", job.NVAR, job.NFAC, m, job.NVAR, "F8.3", TITL80(title), labrow, labels, "I", {},
                 job.PAGEWIDTH, 0, ifail);
    return ifail;
}

}  // namespace

// Cuts the text to 80 characters and pads it with blanks to exactly 80, so a 12-character title
// gets 68 trailing blanks.
std::string TITL80(std::string_view text) {
    std::string title(text.substr(0, 80));
    title.resize(80, ' ');
    return title;
}

// Without LABELS, DEFLAB's default labels are used. A short VARLAB is padded with 15-blank labels
// so that each of the NVAR items has one. ORDER is kept only when it already has NVAR entries.
void ROTLAB(JOBSET& job, RUNDATA& run) {
    const auto nvar = static_cast<std::size_t>(job.NVAR);
    if (!is_labels(job)) DEFLAB(job.NVAR, job.VARLAB);
    if (job.VARLAB.size() < nvar) job.VARLAB.resize(nvar, blank_text(15));
    run.SLAB.assign(nvar, blank_text(15));
    if (run.ORDER.size() != nvar) run.ORDER.assign(nvar, 0);
}

// Acts only under SORT. ORDER holds 1-based item numbers, so ORDER[0]=3 makes SLAB[0] the label
// VARLAB[2].
void SRTROW(const JOBSET& job, RUNDATA& run, std::span<double> M) {
    if (!is_sort(job)) return;
    SRTITM(M, job.NVAR, job.NFAC, run.ORDER);
    for (std::size_t p = 0; p < run.SLAB.size(); ++p)
        run.SLAB[p] = job.VARLAB[static_cast<std::size_t>(run.ORDER[p] - 1)];
}

void LODTAB(const JOBSET& job, RUNDATA& run, std::span<double> M, std::string_view sorted,
            std::string_view unsorted, const int* sites) {
    SRTROW(job, run, M);
    // Site 0 means SORT. NOSORT gives site 1 with LABELS or site 2 with NOLABELS. Any other
    // combination prints nothing. When sites is given, it is indexed by these site values.
    const int site = is_sort(job) ? 0 : !is_nosort(job) ? -1 : is_labels(job) ? 1 : is_nolabels(job) ? 2 : -1;
    if (site < 0) return;
    const int ifail = ROWTAB(job, run, M, site == 0 ? sorted : unsorted);
    if (sites != nullptr) TRACE(ifail, sites[site]);
}

// Returns 0 without printing when the options match no table.
int ROWTAB(const JOBSET& job, const RUNDATA& run, std::span<const double> M, std::string_view title) {
    if (is_sort(job)) return table(job, M, title, "C", run.SLAB);
    if (is_nosort(job) && is_labels(job)) return table(job, M, title, "C", job.VARLAB);
    if (is_nosort(job) && is_nolabels(job)) return table(job, M, title, "I", {});
    return 0;
}

// Writes one record per item: its 1-based number in I4, then row i of M as NFAC values in F8.4.
// The unit is closed afterwards.
void FACWRT(const JOBSET& job, std::span<const double> M) {
    static const rt::Format record = rt::parse_format("(I4,1X,999(F8.4))");
    const auto nvar = static_cast<std::size_t>(job.NVAR);
    const auto nfac = static_cast<std::size_t>(job.NFAC);
    OPNMAT(LUFAC, job.JOBDIR, job.JOBBAS, "fac");
    std::vector<double> row(nfac);
    for (std::size_t i = 0; i < nvar; ++i) {
        for (std::size_t j = 0; j < nfac; ++j) row[j] = M[i + j * nvar];
        rt::write(LUFAC, record, static_cast<int>(i + 1), row);
    }
    rt::close_unit(LUFAC);
}

// Prints a blank line and an NFAC x NFAC table with numbered rows and columns.
void PHITAB(const JOBSET& job, std::span<const double> PHI, std::string_view title) {
    TWOLIN();
    int report = LURPT;
    num1::ADVUNIT(1, report);
    int ifail = 0;
    num1::X04CBF("G", "N", job.NFAC, job.NFAC, PHI, job.NFAC, "F8.3", TITL80(title), "I", {}, "I", {},
                 job.PAGEWIDTH, 0, ifail);
}

// Writes PHI one row per record in F12.9, with no row number.
void PHIWRT(const JOBSET& job, std::span<const double> PHI) {
    static const rt::Format record = rt::parse_format("(999(F12.9,1X))");
    const auto nfac = static_cast<std::size_t>(job.NFAC);
    OPNMAT(LUPHI, job.JOBDIR, job.JOBBAS, "phi");
    std::vector<double> row(nfac);
    for (std::size_t i = 0; i < nfac; ++i) {
        for (std::size_t j = 0; j < nfac; ++j) row[j] = PHI[i + j * nfac];
        rt::write(LUPHI, record, row);
    }
    rt::close_unit(LUPHI);
}

// Passes P, PHI and the dimensions NVAR, NFAC, NFAC to product.
std::vector<double> STRMAT(std::span<const double> P, std::span<const double> PHI, int NVAR, int NFAC) {
    return product(P, PHI, static_cast<std::size_t>(NVAR), static_cast<std::size_t>(NFAC),
                   static_cast<std::size_t>(NFAC));
}

// Returns quietly when every value in M and PHI is finite. Otherwise it writes the message to the
// console, pauses, writes it to the report, and stops with code 1.
void ROTCHK(std::string_view name, std::span<const double> M, std::span<const double> PHI) {
    auto finite = [](double v) { return std::isfinite(v); };
    if (std::all_of(M.begin(), M.end(), finite) && std::all_of(PHI.begin(), PHI.end(), finite)) return;
    static const rt::Format console = rt::parse_format("(/,/,/,T30,A,/,/,/)");
    static const rt::Format report = rt::parse_format("(/,/,/,A)");
    static const rt::Format ended = rt::parse_format("(T19,\" Execution Terminated\")");
    const std::string rotation = std::string(name) + " Rotation";
    rt::write(LUCON, console, "Fatal Error: Serious problems occured during " + rotation);
    rt::host().pause();
    rt::write(LURPT, report, "****Serious problems occured during " + rotation + "****");
    rt::write(LURPT, ended);
    throw rt::Stop{"", 1};
}

void TWOLIN() {
    static const rt::Format format = rt::parse_format("(/)");
    rt::write(LURPT, format);
}

}  // namespace orv::engine
