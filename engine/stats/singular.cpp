/*
 * Decides singularity from eigenvalues: an eigenvalue counts as zero when it is at most
 * kSingularTolerance times the largest. SNGDEP uses this floor to count a symmetric matrix's
 * dependencies and to name the variables that carry weight in them. factor_without_variance
 * applies a floor that grows with NVAR to each loading column. The writers report the findings on
 * a unit, and SNGWRN frames them as a warning.
 */
#include "engine/stats/singular.h"

#include <algorithm>
#include <cstddef>
#include <string>

#include "numlib/routines1/f02faf.h"
#include "runtime/formatted_io.h"

namespace orv::engine {

namespace {

// Squared weight in the dependencies from which a variable takes part.
constexpr double kInvolved = 1e-6;

// Variable numbers per record.
constexpr std::size_t kPerLine = 12;

}  // namespace

// The largest starts at 0, so with no positive eigenvalue the floor is 0.
double singular_floor(std::span<const double> eval) {
    double largest = 0.0;
    for (const double v : eval) largest = std::max(largest, v);
    return kSingularTolerance * largest;
}

int eigenvalues_above_floor(std::span<const double> eval) {
    const double floor = singular_floor(eval);
    int count = 0;
    // An eigenvalue equal to the floor is not counted, matching SNGDEP's zero test.
    for (const double v : eval) count += v > floor;
    return count;
}

double variance_floor(int NVAR) { return kSingularTolerance * NVAR; }

int factor_without_variance(std::span<const double> L, int NVAR, int NFAC) {
    if (NVAR < 1) return 0;
    const auto nvar = static_cast<std::size_t>(NVAR);
    for (int k = 0; k < NFAC; ++k) {
        const std::span<const double> column = L.subspan(nvar * static_cast<std::size_t>(k), nvar);
        double v = 0.0;
        for (const double l : column) v += l * l;
        // The test is negated so that a sum that is not a number also fails it. For example, NVAR
        // 10 gives each column a floor of 10 times kSingularTolerance.
        if (!(v > variance_floor(NVAR))) return k + 1;
    }
    return 0;
}

Dependencies SNGDEP(std::span<const double> A, int N, int at_least) {
    Dependencies dep;
    if (N < 1) return dep;
    const auto n = static_cast<std::size_t>(N);
    const auto copy = [&] { return std::vector<double>(A.begin(), A.begin() + static_cast<std::ptrdiff_t>(n * n)); };
    std::vector<double> v = copy(), w(n), work(3 * n);
    int ifail = 1;
    // The eigenvalues alone tell a matrix that is not singular, at a
    // fraction of the cost of the eigenvectors.
    if (at_least <= 0) {
        num1::F02FAF("N", "U", N, v, N, w, work, static_cast<int>(work.size()), ifail);
        // Eigenvalues come in ascending order, so a smallest one above the floor means none is
        // zero.
        if (ifail == 0 && w[0] > singular_floor(w)) return dep;
        v = copy();
        ifail = 1;
    }
    num1::F02FAF("V", "U", N, v, N, w, work, static_cast<int>(work.size()), ifail);
    if (ifail != 0) {
        // When the decomposition fails, the count is AT_LEAST and no variable is named.
        dep.count = at_least;
        return dep;
    }
    // Ascending eigenvalues: the dependencies come first.
    const double floor = singular_floor(w);
    std::size_t zero = std::min(n, static_cast<std::size_t>(std::max(at_least, 0)));
    while (zero < n && w[zero] <= floor) ++zero;
    dep.count = static_cast<int>(zero);
    for (std::size_t i = 0; i < n; ++i) {
        double weight = 0.0;
        // This is the squared length of row i across the dependency eigenvectors.
        for (std::size_t k = 0; k < zero; ++k) weight += v[i + n * k] * v[i + n * k];
        if (weight >= kInvolved) dep.variables.push_back(static_cast<int>(i + 1));
    }
    return dep;
}

void write_dependencies(int unit, int column, const Dependencies& dep, int NVAR) {
    const std::string tab = "T" + std::to_string(column);
    rt::write(unit, "(" + tab + ",'Linear dependencies among the variables:',I5)", dep.count);
    if (dep.variables.empty()) return;
    if (static_cast<int>(dep.variables.size()) == NVAR) {
        rt::write(unit, "(" + tab + ",'All ',I0,' variables are involved.')", NVAR);
        return;
    }
    const rt::Format first = rt::parse_format("(" + tab + ",'Variables involved:',12I5)");
    // Later records start 19 columns further right, under the numbers past the first record's
    // label. For example, 30 variables take records of 12, 12 and 6.
    const rt::Format rest = rt::parse_format("(T" + std::to_string(column + 19) + ",12I5)");
    const std::span<const int> all(dep.variables);
    for (std::size_t at = 0; at < all.size(); at += kPerLine)
        rt::write(unit, at == 0 ? first : rest, all.subspan(at, std::min(kPerLine, all.size() - at)));
}

void write_subject_span(int unit, int column, int NSUBJ, int NVAR) {
    if (NSUBJ > NVAR) return;
    // For example, 1 subject writes 0 dimensions, and 2 subjects write 1 dimension without the
    // plural s.
    const int span = std::max(NSUBJ - 1, 0);
    rt::write(unit,
              "(T" + std::to_string(column) + ",'The data of ',I0,' subjects span at most ',I0,' dimension',A,'.')",
              NSUBJ, span, span == 1 ? "" : "s");
}

void SNGWRN(const Dependencies& dep, int NVAR, double ridge, int LU) {
    static const rt::Format head = rt::parse_format("(/,10X,'****WARNING !!! THE CORRELATION MATRIX IS SINGULAR ****')");
    static const rt::Format tail = rt::parse_format(
        "(10X,'Squared multiple correlations taken with',1PE10.3,' added to the diagonal')");
    rt::write(LU, head);
    write_dependencies(LU, 11, dep, NVAR);
    rt::write(LU, tail, ridge);
}

}  // namespace orv::engine
