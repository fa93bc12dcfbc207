// Warnings for communalities above one (Heywood cases) and for factors
// without variance.
#pragma once

#include <span>

namespace orv::engine {

// The communality above which a variable is reported.
inline constexpr double HEYWOOD_LIMIT = 1.00000001;

// For each i = 1..NVAR with COMM(i) > HEYWOOD_LIMIT writes to unit LU an
// empty line and "          ****WARNING !!! HEYWOOD CASE FOR VARIABLE  " with
// i in I4 and " ****".
void HEYWRN(std::span<const double> COMM, int NVAR, int LU);

// For each factor k = 1..NFAC whose variance V(k) is not above
// variance_floor(NVAR) (the iterated communalities left it nothing: an
// identity matrix, or more factors than the variables have in common)
// writes to unit LU an empty line and "          ****WARNING !!! FACTOR "
// with k in I4 and " EXPLAINS NO VARIANCE ****".  Its loadings are zero.
void NOVWRN(std::span<const double> V, int NVAR, int NFAC, int LU);

}  // namespace orv::engine
