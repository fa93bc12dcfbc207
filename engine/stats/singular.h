// Singular correlation matrices: when a matrix counts as singular, how many
// linear dependencies its variables have, and which variables take part.
#pragma once

#include <span>
#include <vector>

namespace orv::engine {

// An eigenvalue of a symmetric matrix at or below this fraction of its
// largest one counts as zero.  Rounding leaves the zero eigenvalues of an
// exactly singular correlation matrix (a repeated variable, a sum of other
// variables, ipsatized scores, fewer subjects than variables) some 1e-16 to
// 1e-13 from zero, of either sign; a matrix this close to singular has an
// inverse that amplifies the data's rounding past any meaning.  A smoothed
// matrix keeps its eigenvalues at 1e-4 and more, far above.
inline constexpr double kSingularTolerance = 1e-8;

// kSingularTolerance times the largest of the eigenvalues EVAL (in any
// order), or 0 when none is positive.
double singular_floor(std::span<const double> eval);

// The number of eigenvalues EVAL above singular_floor(EVAL).
int eigenvalues_above_floor(std::span<const double> eval);

// The variance at or below which a factor of NVAR standardised variables
// explains none: kSingularTolerance times their total variance, NVAR.
// Rounding leaves a factor of uncorrelated data some 1e-17 of variance,
// which a floor relative to the other factors, as empty as it, would miss.
double variance_floor(int NVAR);

// The number (from 1) of the first factor of the NVAR x NFAC loadings L
// whose variance (its squared loadings summed) is not above
// variance_floor(NVAR); 0 when every factor explains some.
int factor_without_variance(std::span<const double> L, int NVAR, int NFAC);

// The linear dependencies among the variables of a singular matrix.
struct Dependencies {
    int count = 0;               // eigenvalues at or below the floor
    std::vector<int> variables;  // numbers (from 1) of the variables that take part, ascending
};

// The dependencies of the symmetric N x N matrix A (leading dimension N,
// not changed): the eigenvectors of its eigenvalues at or below the floor
// span them; a variable takes part when its squared weights in them add up
// to 1e-6 or more (each copy of a repeated variable has 0.5, each part of a
// sum its share of the whole, a variable that takes no part only rounding,
// some 1e-20).  COUNT is 0 when A is not singular.  A caller that has found
// AT_LEAST eigenvalues at or below the floor gets at least that many
// dependencies, the eigenvectors of the smallest eigenvalues, whatever the
// rounding of this decomposition; when the eigenvectors cannot be computed
// it gets that count and no variable named.
Dependencies SNGDEP(std::span<const double> A, int N, int at_least = 0);

// The records that give the dependencies of DEP from column COLUMN: their
// number, then "Variables involved:" and the numbers, twelve a line, the
// rest under the first number; "All N variables are involved." when every
// one of the NVAR variables takes part; no such line when none could be
// told.
void write_dependencies(int unit, int column, const Dependencies& dep, int NVAR);

// Correlations of n subjects' scores have at most n - 1 dimensions: when
// NSUBJ is not above NVAR, the record from column COLUMN that says so.
void write_subject_span(int unit, int column, int NSUBJ, int NVAR);

// The report's warning for squared multiple correlations of a singular
// matrix: the number of dependencies, the variables and the RIDGE added to
// the diagonal before the inversion, on unit LU.
void SNGWRN(const Dependencies& dep, int NVAR, double ridge, int LU);

}  // namespace orv::engine
