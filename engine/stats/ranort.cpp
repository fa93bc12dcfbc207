/*
 * Rotates the NVAR x NFAC loadings L (column-major) by a random orthogonal matrix, the
 * eigenvectors of the correlation matrix of 15 cases of NFAC normal deviates. L is overwritten by
 * L V, which leaves L L', and so each variable's communality, unchanged.
 */
#include "engine/stats/ranort.h"

#include <cstddef>
#include <vector>

#include "engine/common/product.h"
#include "engine/common/trace.h"
#include "engine/stats/library_status.h"
#include "numlib/routines1/f02abf.h"
#include "numlib/routines1/g02baf.h"
#include "numlib/routines2/dunif.h"

namespace orv::engine {

void RANORT(std::span<double> L, int NVAR, int NFAC) {
    constexpr int ncases = 15;
    const std::size_t n = static_cast<std::size_t>(NVAR < 0 ? 0 : NVAR);
    const std::size_t k = static_cast<std::size_t>(NFAC < 0 ? 0 : NFAC);

    // 15 cases of NFAC independent normal deviates, column by column.
    std::vector<double> deviates(ncases * k), z(ncases * k, 0.0);
    num2::DRNNOA(ncases * NFAC, deviates);
    stop_on_library_error();
    // The deviates are read as a 15 x NFAC matrix of leading dimension 15, one case per row, which
    // is how G02BAF takes them below.
    for (std::size_t e = 0; e < ncases * k; ++e) z[e] = deviates[e];

    // Their correlation matrix; its eigenvectors make the orthogonal matrix.
    std::vector<double> xbar(k), sd(k), ssp(k * k), r(k * k);
    int ifail = 0;
    num1::G02BAF(ncases, NFAC, z, ncases, xbar, sd, ssp, NFAC, r, NFAC, ifail);
    TRACE(ifail, 3918);
    std::vector<double> eval(k), v(k * k), work(k);
    ifail = 0;
    num1::F02ABF(r, NFAC, NFAC, eval, v, NFAC, work, ifail);
    TRACE(ifail, 3923);

    const std::vector<double> t = product(L, v, n, k, k);
    for (std::size_t e = 0; e < n * k; ++e) L[e] = t[e];
}

}  // namespace orv::engine
