#include "engine/stats/smccom.h"

#include <algorithm>
#include <complex>
#include <cstddef>
#include <stdexcept>
#include <vector>

#include "engine/common/fatal.h"
#include "engine/stats/library_status.h"
#include "engine/stats/spdinv.h"
#include "numlib/routines2/devlrg.h"

namespace orv::engine {

namespace {

// An eigenvalue that the ridge has lifted to at most this fraction of the
// largest leaves the matrix too close to singular to invert.
constexpr double kLiftedTolerance = 1e-12;

[[noreturn]] void not_positive_definite(double smallest) {
    static const rt::Format message = rt::parse_format(
        "(T30,'FATAL ERROR: The correlation matrix is not positive definite',/,"
        "T30,'(smallest eigenvalue',1PE10.2,'): it has no squared multiple correlations.',/,"
        "T30,'Smooth it (SM on >METRIC:), or start from ONE or HIR on >TECHNICAL:.',/,/)");
    FATAL(message, smallest);
}

}  // namespace

SmcRidge SMCCOM(std::span<double> R, int NVAR) {
    if (NVAR < 1) return {};
    const std::size_t n = static_cast<std::size_t>(NVAR);
    std::vector<double> eval(n, 0.0), acopy(n * n), wk(4 * n);
    std::vector<std::complex<double>> ceval(n, {0.0, 0.0});
    std::vector<int> iwk(2 * n);
    num2::DE3LRG(NVAR, R, NVAR, ceval, acopy, wk, iwk);
    stop_on_library_error();
    for (std::size_t k = 0; k < n; ++k) eval[k] = ceval[k].real();
    return SMCCOM(R, NVAR, eval);
}

SmcRidge SMCCOM(std::span<double> R, int NVAR, std::span<const double> eval) {
    if (NVAR < 1) return {};
    const std::size_t n = static_cast<std::size_t>(NVAR);
    if (eval.size() < n) throw std::invalid_argument("SMCCOM: fewer eigenvalues than variables");
    std::vector<double> inverse(n * n, 0.0);

    // The smallest eigenvalue against the largest decides, not the sign of
    // whichever comes last: on a singular matrix that sign is rounding.
    SmcRidge done;
    const double floor = singular_floor(eval.first(n));
    const auto [low, high] = std::minmax_element(eval.begin(), eval.begin() + static_cast<std::ptrdiff_t>(n));
    const double smallest = *low;
    if (smallest <= floor && NVAR > 1) {
        done.ridge = 1.0 / (static_cast<double>(NVAR - 1) * 100000.0);
        // The ridge must leave the smallest eigenvalue clear of zero for
        // the inversion to mean anything.
        if (!(smallest + done.ridge > kLiftedTolerance * *high)) not_positive_definite(smallest);
        const auto zeros = static_cast<int>(std::count_if(eval.begin(), eval.begin() + static_cast<std::ptrdiff_t>(n),
                                                          [floor](double v) { return v <= floor; }));
        done.dependencies = SNGDEP(R, NVAR, zeros);
        for (std::size_t i = 0; i < n; ++i) R[i + n * i] += done.ridge;
    }

    SPDINV(R, NVAR, inverse);
    for (std::size_t i = 0; i < n; ++i) R[i + n * i] = 1.0 - 1.0 / inverse[i + n * i];
    return done;
}

}  // namespace orv::engine
