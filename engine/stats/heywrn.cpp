/*
 * Writes warnings to unit LU, one record for each flagged index. HEYWRN flags a communality
 * strictly above HEYWOOD_LIMIT. NOVWRN flags a variance that is not above variance_floor(NVAR); it
 * tests !(V > floor), so a NaN variance is flagged too.
 */
#include "engine/stats/heywrn.h"

#include <cstddef>

#include "engine/stats/singular.h"
#include "runtime/formatted_io.h"

namespace orv::engine {

void HEYWRN(std::span<const double> COMM, int NVAR, int LU) {
    static const rt::Format warning =
        rt::parse_format("(/,10X,'****WARNING !!! HEYWOOD CASE FOR VARIABLE  ',I4,' ****')");
    for (int i = 1; i <= NVAR; ++i) {
        if (COMM[static_cast<std::size_t>(i - 1)] > HEYWOOD_LIMIT) rt::write(LU, warning, i);
    }
}

void NOVWRN(std::span<const double> V, int NVAR, int NFAC, int LU) {
    static const rt::Format warning =
        rt::parse_format("(/,10X,'****WARNING !!! FACTOR ',I4,' EXPLAINS NO VARIANCE ****')");
    for (int k = 1; k <= NFAC; ++k) {
        if (!(V[static_cast<std::size_t>(k - 1)] > variance_floor(NVAR))) rt::write(LU, warning, k);
    }
}

}  // namespace orv::engine
