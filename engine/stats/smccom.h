// Squared multiple correlations as initial communalities.
#pragma once

#include <span>

#include "engine/stats/singular.h"

namespace orv::engine {

// What SMCCOM did to a singular matrix: the ridge added to its diagonal
// before the inversion (0 when none was needed) and the dependencies among
// its variables.
struct SmcRidge {
    double ridge = 0.0;
    Dependencies dependencies;
};

// Sets the diagonal of the NVAR x NVAR correlation matrix R (unit diagonal
// on entry, leading dimension NVAR) to the squared multiple correlation of
// each variable with all the others, 1 - 1/(R^-1)(i, i), through SPDINV.
// A matrix whose smallest eigenvalue is at or below singular_floor (a
// singular or nearly singular one, whatever the order of its variables)
// first gets a ridge on its diagonal: 1 / ((NVAR - 1) 100000).  A matrix
// with an eigenvalue so far below zero that the ridge cannot lift it above
// 1e-12 times the largest is not a correlation matrix of any data: the
// run stops with a fatal message that says what to change.
SmcRidge SMCCOM(std::span<double> R, int NVAR);

// As above with the real parts of R's eigenvalues already known (in any
// order, as DE3LRG or DEVLRG returns them for this R): the same result
// without computing them again.
SmcRidge SMCCOM(std::span<double> R, int NVAR, std::span<const double> eval);

}  // namespace orv::engine
