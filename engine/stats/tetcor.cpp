#include "engine/stats/tetcor.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "engine/common/data_array.h"
#include "engine/common/fatal.h"
#include "engine/common/opnmat.h"
#include "engine/common/units.h"
#include "engine/stats/bivariate_density.h"
#include "engine/stats/item_bits.h"
#include "engine/stats/item_pairs.h"
#include "engine/stats/polcor.h"
#include "numlib/routines1/g01faf.h"
#include "numlib/routines1/g01haf.h"
#include "process/parallel.h"
#include "runtime/formatted_io.h"
#include "runtime/io_error.h"
#include "runtime/ordered_writer.h"
#include "runtime/units.h"

namespace orv::engine {

namespace {

// A correlation at or beyond +-1 becomes +-0.99 (the single-precision value).
void clamp_correlation(double& rho) {
    const double limit = static_cast<double>(0.99f);
    if (rho >= 1.0) rho = limit;
    if (rho <= -1.0) rho = -limit;
}

}  // namespace

float BVNDEN(double x, double y, double& rho) {
    clamp_correlation(rho);
    return static_cast<float>(bivariate_density(x, y, rho, 6.283185308));
}

namespace {

constexpr std::string_view kTail = "Lower-tail";

// The Newton iterations go on while r moves by more than kStepTolerance
// or the model's probability misses the cell by more than
// kProbabilityTolerance, for at most kMaxSteps - 1 steps.
constexpr double kStepTolerance = 0.0001;
constexpr double kProbabilityTolerance = 0.00001;
constexpr int kMaxSteps = 1000;
// A slope at or below kFlatSlope is multiplied by kFlatSlopeFactor (a
// damped step where the density is flat).
constexpr float kFlatSlope = 0.02f;
constexpr double kFlatSlopeFactor = 5.5;
// Where the cell "both keyed" or its model probability is below
// kSmallProbability the root is solved for in double precision instead,
// until a step is below kRootTolerance (at most kRootSteps steps).
constexpr double kSmallProbability = 0.01;
constexpr double kRootTolerance = 1e-10;
constexpr int kRootSteps = 200;
// The floor of the odds ratio of the start value.
constexpr double kOddsFloor = 0.0001;
// A coordinate far enough out that the density there is 0.
constexpr double kFar = -999.0;

// ---------------------------------------------------------------------------
// Root finding

// What the Newton iterations of one pair leave behind.
struct Newton {
    double r = 0.0;           // the pair's correlation (before any fall-back)
    double remembered = 0.0;  // the last r remembered for the step test
    bool fallback = false;    // kMaxSteps - 1 steps without settling
    bool failed = false;      // a library call failed (run again with IFAIL 0)
};

// The thresholds of one pair: start (deviates of 1 - p) and iteration
// (deviates of p) thresholds of items i and j.
struct Thresholds {
    double start_i = 0.0, start_j = 0.0, ti = 0.0, tj = 0.0;
};

// The final proportions of one pair's table.
struct Cells {
    double p11 = 0.0, p10 = 0.0, p01 = 0.0, p00 = 0.0;
    bool uncorrected = false;  // the guessing correction would empty a cell
};

// Everything of one pair that does not depend on another pair.
struct PairWork {
    Cells cells;
    double ti = 0.0, tj = 0.0;  // thresholds of the iterations
    double r0 = 0.0;            // start value
    int sign = 0;               // sign of the association of the table as counted
    // The bound that the values of the neighbouring tables set (NaN: none).
    double bound = std::numeric_limits<double>::quiet_NaN();
    // The first step's test compares r with the previous pair's last r.
    // When the probability test alone does not decide whether a second step
    // is taken, `after_first` holds the state after the first step and
    // `ambiguous` is set; `run` always holds the iteration that goes on.
    bool ambiguous = false;
    Newton after_first;
    Newton run;
};

// Start value of the Newton iterations from the odds ratio ALPHA and the
// start thresholds of the two items.
double start_value(double alpha, double ti, double tj) {
    double h = std::abs(ti);
    double k = std::abs(tj);
    if (k > h) std::swap(h, k);
    const double si = ti < 0.0 ? -1.0 : 1.0;
    const double sj = tj < 0.0 ? -1.0 : 1.0;
    double a_exp;
    if (h == 0.0 && k == 0.0) {
        a_exp = 0.5;
    } else {
        const double s = h * h + k * k;
        const double w = std::sqrt(s);
        const double a = 0.5 / (1.0 + (0.12454 - 0.27102 * (1.0 - h / w)) * s);
        const double b = 0.5 / (1.0 + (0.82281 - 1.03514 * (k / w)) * s);
        const double c = 0.07557 * h + (h - k) * (h - k) * (0.51141 / (h + 2.05793) - 0.07557 / h);
        const double d = si * sj * k * (0.79289 + 4.28981 / (1.0 + static_cast<double>(3.30231f) * h));
        const double e = std::log(alpha) - d;
        a_exp = a + b * (1.0 / (1.0 + c * (e * e)) - 1.0);
    }
    return std::cos(3.141592654 / (1.0 + std::pow(alpha, a_exp)));
}

// Where a Newton step would leave (-1, 1) the slope has failed: R goes
// instead half way to the end of the bracket in the direction of the root
// (UP: toward +1), the nearest r seen beyond the root there, else the end
// of the interval.  The estimate thus keeps the sign of the association.
void bisect(bool up, double below, double above, double& r) { r = 0.5 * (r + (up ? above : below)); }

// The root in R of Phi2(ti, tj; r) = p11, from the R given: Newton steps on
// the density in double precision, each kept inside the bracket of the root
// seen so far (the bracket is halved where a step would leave it), until
// the steps fall below kRootTolerance.  For small probabilities, where the
// damped single-precision step and the absolute test of the iterations
// above are too coarse.  False when a library call fails.
bool small_root(double ti, double tj, double p11, int ifail, double& r) {
    double lo = -1.0;
    double hi = 1.0;
    for (int step = 0; step < kRootSteps; ++step) {
        int status = ifail;
        const double m = num1::G01HAF(ti, tj, r, status);
        if (status != 0) return false;
        if (m == p11) break;
        if (m < p11) lo = r;
        if (m > p11) hi = r;
        double next = r - (m - p11) / bivariate_density(ti, tj, r);
        if (!(next > lo && next < hi)) next = 0.5 * (lo + hi);
        const bool settled = std::abs(next - r) <= kRootTolerance;
        r = next;
        if (settled) break;
    }
    return true;
}

// The slope of the model's probability in r, as the iterations take it:
// the density's four corner terms, summed in double and kept in single
// precision.
float slope_at(double ti, double tj, double& r) {
    double sum = BVNDEN(ti, tj, r);
    sum -= BVNDEN(kFar, tj, r);
    sum -= BVNDEN(ti, kFar, r);
    sum += BVNDEN(kFar, kFar, r);
    return static_cast<float>(sum);
}

// Newton iterations of one pair from the start value r0 on the final cell
// p11.  `previous` points at the r remembered from the previous pair, or is
// null when that is not known yet: the iteration then goes on past its first
// step as if that step's test had asked for more, and when only that test
// could have ended it, the state after the first step is kept beside it.
// Library calls use `ifail` on entry: 1 (silent) in the parallel pass, 0
// when a failing pair is run again in order so that the library reports the
// failure and stops.
void newton(double ti, double tj, double p11, double r0, const double* previous, int ifail, PairWork& out) {
    out.ambiguous = false;
    Newton& run = out.run;
    run = Newton{};
    double r = r0;
    auto fail = [&] {
        run.failed = true;
        run.r = r;
    };
    int status = ifail;
    double m = num1::G01HAF(ti, tj, r, status);
    if (status != 0) return fail();
    double diff_r = 1.0;
    double diff_p = 1.0;
    double remembered = previous != nullptr ? *previous : 0.0;
    // The bracket seen so far: the largest r whose probability fell short
    // of p11 and the smallest whose probability passed it (the interval's
    // ends while none has).
    double below = -1.0;
    double above = 1.0;
    bool guarded = false;  // a step has been safeguarded
    int n = 1;
    while (n < kMaxSteps && (diff_r > kStepTolerance || diff_p > kProbabilityTolerance)) {
        float slope = slope_at(ti, tj, r);
        status = ifail;
        m = num1::G01HAF(ti, tj, r, status);
        if (status != 0) return fail();
        diff_p = std::abs(m - p11);
        if (slope <= kFlatSlope) slope = static_cast<float>(static_cast<double>(slope) * kFlatSlopeFactor);
        // M rises with r: short of p11, r lies below the root, past it above.
        if (m < p11) below = std::max(below, r);
        if (m > p11) above = std::min(above, r);
        const bool small = m < kSmallProbability || p11 < kSmallProbability;
        if (small && !guarded) {
            if (!small_root(ti, tj, p11, ifail, r)) return fail();
            remembered = r;
            break;
        }
        if (small) {
            // After a safeguarded step r may stand where the probability is
            // small because of a bisection, not of the data: it goes on
            // toward the root.
            diff_p = 0.0;
            bisect(m < p11, below, above, r);
        } else {
            const double next = r - (m - p11) / static_cast<double>(slope);
            if (next > -1.0 && next < 1.0) {
                r = next;
            } else {
                guarded = true;
                bisect(m < p11, below, above, r);
            }
        }
        if (n == 1 && previous == nullptr) {
            if (!(diff_p > kProbabilityTolerance)) {
                out.ambiguous = true;
                out.after_first = Newton{r, r, false, false};
            }
            diff_r = 1.0;
        } else {
            diff_r = std::abs(remembered - r);
        }
        remembered = r;
        n = n + 1;
        if (n == kMaxSteps) run.fallback = true;
    }
    run.r = r;
    run.remembered = remembered;
}

// R where it does not have the opposite sign of the table's association
// SIGN, else 0: an estimate that converged to a value just across zero.  A
// table without association has its root at 0.
double signed_as(int sign, double r) { return sign == 0 || sign * r < 0.0 ? 0.0 : r; }

// ---------------------------------------------------------------------------
// The table of a pair

// A pair's 2 x 2 table as counted: i is the higher-numbered item.
struct Table {
    std::int64_t both = 0, only_i = 0, only_j = 0, neither = 0;
    std::int64_t n() const { return both + only_i + only_j + neither; }
    std::int64_t keyed_i() const { return both + only_i; }
    std::int64_t keyed_j() const { return both + only_j; }
    // n11 n00 - n10 n01, exact for any table of up to 2^31 subjects.
    __int128 association() const {
        return static_cast<__int128>(both) * neither - static_cast<__int128>(only_i) * only_j;
    }
    int sign() const { return (association() > 0) - (association() < 0); }
    bool has_empty_cell() const { return both == 0 || only_i == 0 || only_j == 0 || neither == 0; }
    // Both items have each response at least once.
    bool valid() const {
        return both >= 0 && only_i >= 0 && only_j >= 0 && neither >= 0 && keyed_i() > 0 && keyed_i() < n() &&
               keyed_j() > 0 && keyed_j() < n();
    }
};

// The guessing parameters of a pair (used when `on`).
struct Guessing {
    bool on = false;
    double ci = 0.0, cj = 0.0;
};

// A number written in decimal as NUMERATOR / DENOMINATOR: the shortest
// decimal that reads back as the double (0.1 for the double nearest 0.1),
// which is the parameter as the user wrote it.  False for a decimal
// exponent beyond 18 either way.
bool as_decimal(double value, __int128& numerator, __int128& denominator) {
    if (!std::isfinite(value)) return false;
    char text[40];
    const auto [end, error] = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific);
    if (error != std::errc{}) return false;
    const std::string_view s(text, static_cast<std::size_t>(end - text));
    const std::size_t e = s.find('e');
    __int128 digits = 0;
    int places = 0;  // digits after the point
    bool after = false;
    for (char ch : s.substr(0, e)) {
        if (ch == '.') after = true;
        if (ch < '0' || ch > '9') continue;
        digits = digits * 10 + (ch - '0');
        places += after;
    }
    if (s.front() == '-') digits = -digits;
    const int exponent = std::stoi(std::string(s.substr(e + 1))) - places;
    if (exponent > 18 || exponent < -18) return false;
    __int128 power = 1;
    for (int k = 0; k < std::abs(exponent); ++k) power *= 10;
    numerator = exponent >= 0 ? digits * power : digits;
    denominator = exponent >= 0 ? 1 : power;
    return true;
}

// The sign of A * B * C + ... summed over TERMS, or 2 when a product or
// the sum leaves 127 bits.
int sign_of_sum(std::initializer_list<std::initializer_list<__int128>> terms) {
    __int128 sum = 0;
    for (const auto& term : terms) {
        __int128 product = 1;
        for (__int128 factor : term)
            if (__builtin_mul_overflow(product, factor, &product)) return 2;
        if (__builtin_add_overflow(sum, product, &sum)) return 2;
    }
    return (sum > 0) - (sum < 0);
}

// Whether the guessing correction of the cells (counts times 2n: C11, C10,
// C01, C00) leaves every cell but "neither" positive, decided on the exact
// counts and the parameters as written; null when the numbers are too
// long for that (the caller then decides on the proportions).
std::optional<bool> correctable(const __int128 c[4], const Guessing& g) {
    __int128 mi, di, mj, dj;
    if (!as_decimal(g.ci, mi, di) || !as_decimal(g.cj, mj, dj)) return std::nullopt;
    const __int128 c11 = c[0], c10 = c[1], c01 = c[2], c00 = c[3];
    // Times (1 - ci)(1 - cj): p10' = (1 - ci) p10 - ci p00, ...
    const int s10 = sign_of_sum({{di - mi, c10}, {-mi, c00}});
    const int s01 = sign_of_sum({{dj - mj, c01}, {-mj, c00}});
    // ... and p11' = qi qj p11 - cj qi p10 - ci qj p01 + ci cj p00.
    const int s11 = sign_of_sum(
        {{di - mi, dj - mj, c11}, {-mj, di - mi, c10}, {-mi, dj - mj, c01}, {mi, mj, c00}});
    if (s10 == 2 || s01 == 2 || s11 == 2) return std::nullopt;
    // Each corrected cell is its sum over (1 - ci)(1 - cj).
    const int q = ((di - mi > 0) - (di - mi < 0)) * ((dj - mj > 0) - (dj - mj < 0));
    return s10 * q > 0 && s01 * q > 0 && s11 * q > 0;
}

// The proportions of a pair's table after its corrections.  An empty cell
// gets a share of a subject, moved from its neighbours so that the margins
// stay: half a subject, or half the association where half a subject
// would take more than half of it, so that the table keeps its sign and
// the share grows steadily with the association.  Then, with guessing
// parameters, the correction for guessing, unless it would empty a cell:
// the pair then keeps its uncorrected table.  The emptiness of a cell is
// decided on exact counts throughout, so that rounding in the proportions
// cannot hide or make one.
Cells table_cells(const Table& t, const Guessing& g) {
    const std::int64_t count = t.n();
    const double nsubj = static_cast<double>(count);
    const __int128 size = t.association() < 0 ? -t.association() : t.association();
    const double shift = size >= count ? 0.5 : static_cast<double>(size) / (2.0 * nsubj);
    const double half = shift / nsubj;
    // The cells as exact counts times 2n (the shift is a multiple of 1/2n).
    const __int128 twice = 2 * static_cast<__int128>(count);
    const __int128 moved = size >= count ? count : size;
    __int128 k11 = t.both == 0 ? moved : twice * t.both;
    __int128 k10 = twice * t.keyed_i() - k11;
    __int128 k01 = twice * t.keyed_j() - k11;
    Cells out;
    double& p11 = out.p11;
    double& p10 = out.p10;
    double& p01 = out.p01;
    double& p00 = out.p00;
    p11 = (t.both == 0 ? shift : static_cast<double>(t.both)) / nsubj;
    p01 = static_cast<double>(t.keyed_j()) / nsubj - p11;
    p10 = static_cast<double>(t.keyed_i()) / nsubj - p11;
    // An empty off-diagonal cell is given the shift; (1,1) gives it up and
    // the other off-diagonal cell gains it.
    auto fill_empty = [&](double& p_empty, double& p_other, __int128& k_empty, __int128& k_other) {
        p_empty = half;
        p11 = p11 - half;
        p_other = p_other + half;
        k_empty = moved;
        k11 -= moved;
        k_other += moved;
    };
    if (k10 == 0) fill_empty(p10, p01, k10, k01);
    if (k01 == 0) fill_empty(p01, p10, k01, k10);
    p00 = 1.0 - p11 - p10 - p01;
    __int128 k00 = twice * count - k11 - k10 - k01;
    if (k00 <= 0) {
        p00 = half;
        p01 = p01 - half;
        p10 = p10 - half;
        p11 = p11 + half;
        k00 = moved;
        k01 -= moved;
        k10 -= moved;
        k11 += moved;
    }
    if (!g.on) return out;
    const double qi = 1.0 - g.ci;
    const double qj = 1.0 - g.cj;
    const double g00 = p00 / (qi * qj);
    const double g10 = (qi * p10 - g.ci * p00) / (qi * qj);
    const double g01 = (qj * p01 - g.cj * p00) / (qi * qj);
    const double g11 = 1.0 - g00 - g10 - g01;
    const __int128 counts[4] = {k11, k10, k01, k00};
    const std::optional<bool> exact = correctable(counts, g);
    out.uncorrected = !(exact ? *exact : g10 > 0.0 && g01 > 0.0 && g11 > 0.0);
    if (!out.uncorrected) {
        p00 = g00;
        p10 = g10;
        p01 = g01;
        p11 = g11;
    }
    return out;
}

// The cells, thresholds and start value of a pair.
void start(const Cells& cells, const Thresholds& t, PairWork& out) {
    double alpha = (cells.p11 * cells.p00) / (cells.p01 * cells.p10);
    // A table with an empty cell is left only by an item keyed by all,
    // which stops the run; its 0/0 is held at the floor meanwhile.
    if (!(alpha >= kOddsFloor)) alpha = kOddsFloor;
    out.cells = cells;
    out.r0 = start_value(alpha, t.start_i, t.start_j);
    out.ti = t.ti;
    out.tj = t.tj;
}

// The thresholds of a table's margins, silently; false where a margin has
// none (a proportion, corrected for guessing, outside (0, 1)).
bool thresholds_of(const Table& t, const Guessing& g, bool uncorrected, Thresholds& out) {
    const double n = static_cast<double>(t.n());
    double pi = static_cast<double>(t.keyed_i()) / n;
    double pj = static_cast<double>(t.keyed_j()) / n;
    if (g.on && !uncorrected) {
        pi = 1.0 - (1.0 - pi) / (1.0 - g.ci);
        pj = 1.0 - (1.0 - pj) / (1.0 - g.cj);
    }
    if (!(pi > 0.0 && pi < 1.0 && pj > 0.0 && pj < 1.0)) return false;
    int status = 1;
    out.start_i = num1::G01FAZ(1.0 - pi, status);
    out.start_j = num1::G01FAZ(1.0 - pj, status);
    out.ti = num1::G01FAZ(pi, status);
    out.tj = num1::G01FAZ(pj, status);
    return true;
}

double bound_of_neighbours(const Table& t, const Guessing& g);

// R of a table of the association SIGN, raised to BOUND (lowered, for a
// negative association) where the bound of its neighbours asks it (NaN:
// no bound).
double within(int sign, double r, double bound) {
    if (sign > 0 && bound > r) return bound;
    if (sign < 0 && bound < r) return bound;
    return r;
}

// The guessing parameters on which the r of a pair with cells CELLS is
// found, and its neighbours' too: none where its correction is not made.
Guessing basis(const Cells& cells, const Guessing& g) { return cells.uncorrected ? Guessing{} : g; }

// The correlation that a job of the two items of table T alone gives
// them (NaN where the iterations do not settle, or fail).
double table_value(const Table& t, const Guessing& g) {
    const Cells cells = table_cells(t, g);
    Thresholds thresholds;
    if (!thresholds_of(t, g, cells.uncorrected, thresholds)) return std::numeric_limits<double>::quiet_NaN();
    PairWork work;
    const double first = 0.0;  // the r remembered before the first pair
    start(cells, thresholds, work);
    newton(work.ti, work.tj, work.cells.p11, work.r0, &first, 1, work);
    if (work.run.failed || work.run.fallback) return std::numeric_limits<double>::quiet_NaN();
    double r = within(t.sign(), signed_as(t.sign(), work.run.r), bound_of_neighbours(t, basis(cells, g)));
    clamp_correlation(r);  // as the standard error's density clamps it
    return r;
}

// A table with an empty cell would have r = +-1 without its correction.
// Corrected, its r must still not fall below that of a table one subject
// less concordant, nor rise above that of one subject more concordant:
// a table with an empty discordant cell (a positive association) is
// bounded below by the tables that fill that cell with a subject from a
// concordant cell, and one with an empty concordant cell from above by
// those that fill it from a discordant cell.  Neighbours of the other sign
// are on the other side of 0 and bound nothing, nor, for a table corrected
// for guessing, do those whose correction cannot be made: their r is that
// of an uncorrected table.  Returns the bound (NaN: none); each step fills
// a cell, so the recursion ends within two.
double bound_of_neighbours(const Table& t, const Guessing& g) {
    const int sign = t.sign();
    double bound = std::numeric_limits<double>::quiet_NaN();
    auto consider = [&](Table n) {
        if (!n.valid() || n.sign() != sign) return;
        if (g.on && table_cells(n, g).uncorrected) return;
        const double v = table_value(n, g);
        if (std::isnan(v)) return;
        if (std::isnan(bound) || (sign > 0 ? v > bound : v < bound)) bound = v;
    };
    // Moves of one subject out of cell FROM into cell TO.
    auto moved = [&](std::int64_t Table::*from, std::int64_t Table::*to) {
        Table n = t;
        --(n.*from);
        ++(n.*to);
        consider(n);
    };
    if (sign > 0) {
        for (auto empty : {&Table::only_i, &Table::only_j}) {
            if (t.*empty != 0) continue;
            moved(&Table::both, empty);
            moved(&Table::neither, empty);
        }
    } else if (sign < 0) {
        for (auto empty : {&Table::both, &Table::neither}) {
            if (t.*empty != 0) continue;
            moved(&Table::only_i, empty);
            moved(&Table::only_j, empty);
        }
    }
    return bound;
}

// ---------------------------------------------------------------------------
// Items

// The thresholds of one set of proportions p.
struct Margins {
    std::vector<double> tstart;  // start thresholds: deviate of 1 - p
    std::vector<double> t;       // Newton thresholds: deviate of p
};

// Per-variable data, computed once for all pairs.
struct Items {
    int nsubj = 0;
    std::size_t words = 0;
    std::vector<std::uint64_t> bits;  // keyed indicators, `words` per variable
    std::vector<std::int64_t> keyed;  // keyed counts
    std::vector<double> p;            // proportions (corrected for guessing with CFLAG 1)
    std::vector<double> praw;         // raw proportions
    Margins used;                     // of p
    Margins raw;                      // of praw, for pairs left uncorrected (CFLAG 1)
    std::vector<bool> tfail;          // the deviate of p is not defined
    std::vector<double> c;            // guessing parameters (CFLAG 1)
    std::span<const std::string> ctext;  // the same as their file writes them, for messages
    bool guessing = false;

    Guessing guessing_of(int i, int j) const {
        if (!guessing) return {};
        return {true, c[static_cast<std::size_t>(i - 1)], c[static_cast<std::size_t>(j - 1)]};
    }
    Table table(int i, int j) const {
        const std::int64_t both = count_common(&bits[static_cast<std::size_t>(i - 1) * words],
                                               &bits[static_cast<std::size_t>(j - 1) * words], words);
        const std::int64_t only_i = keyed[static_cast<std::size_t>(i - 1)] - both;
        const std::int64_t only_j = keyed[static_cast<std::size_t>(j - 1)] - both;
        return {both, only_i, only_j, nsubj - both - only_i - only_j};
    }
};

// A threshold is the normal deviate of a proportion strictly between 0 and
// 1.  An item that every subject answers with the keyed code has none, nor
// has one whose guessing parameter is not below its keyed proportion: the
// run stops naming the item before the library is asked for the deviate,
// and the parameter as its file writes it (else in F6.4).
void require_thresholds(const Items& items, int key) {
    static const rt::Format all_keyed = rt::parse_format(
        "(T30,'FATAL ERROR: Every subject gives variable ',I0,' the keyed response ',I0,':',/,"
        "T30,'the variable has no variance',/,/)");
    static const rt::Format guessed = rt::parse_format(
        "(T30,'FATAL ERROR: The guessing parameter ',A,' of variable ',I0,' is not below',/,"
        "T30,'its keyed proportion ',F6.4,': it cannot be corrected for guessing',/,/)");
    for (std::size_t v = 0; v < items.p.size(); ++v) {
        const int item = static_cast<int>(v + 1);
        if (items.praw[v] >= 1.0) FATAL(all_keyed, item, key);
        if (!(items.p[v] > 0.0 && items.p[v] < 1.0)) {
            static const rt::Format f64 = rt::parse_format("(F6.4)");
            const std::string c = v < items.ctext.size() && !items.ctext[v].empty() ? items.ctext[v]
                                                                                    : rt::format_records(f64, items.c[v]);
            FATAL(guessed, c, item, items.praw[v]);
        }
    }
}

// The keyed code: the largest value of variable 1, truncated.
int keyed_code(std::span<const double> X, std::size_t nsubj, std::size_t nvar) {
    int key = -99;
    for (std::size_t s = 0; s < nsubj && nvar > 0; ++s) {
        const double value = X[s];
        if (value > key) key = value >= 2147483647.0 ? std::numeric_limits<int>::max() : static_cast<int>(value);
    }
    return key;
}

// Keyed indicators, counts and raw proportions; a variable that nobody has
// keyed stops the run.
void count_keyed(std::span<const double> X, int NSUBJ, std::size_t nvar, int key, proc::Team& team, Items& items) {
    const std::size_t nsubj = static_cast<std::size_t>(std::max(NSUBJ, 0));
    items.nsubj = NSUBJ;
    items.words = words_for(nsubj);
    items.bits.assign(items.words * nvar, 0);
    items.keyed.assign(nvar, 0);
    parallel_for(team, nvar, [&](std::size_t v) {
        items.keyed[v] = pack_column(X.data() + v * nsubj, nsubj, key, &items.bits[v * items.words]);
    });
    items.praw.resize(nvar);
    for (std::size_t v = 0; v < nvar; ++v) {
        items.praw[v] = static_cast<double>(items.keyed[v]) / static_cast<double>(NSUBJ);
        if (items.praw[v] == 0.0) stop_no_variance(static_cast<int>(v + 1));
    }
}

// Proportions corrected for guessing, and the thresholds: start thresholds
// (a failure is reported and the run goes on), and those of the Newton
// iterations, taken silently here: a variable whose threshold fails stops
// the run when its first pair is reached, where the library call is made
// again to report it.  With guessing, those of the raw proportions as well,
// silently: an item whose raw deviate fails has a failing corrected one.
void take_thresholds(int CFLAG, std::span<const double> CPARM, int key, Items& items) {
    const std::size_t nvar = items.praw.size();
    items.guessing = CFLAG == 1;
    items.p = items.praw;
    if (items.guessing) {
        items.c.assign(CPARM.begin(), CPARM.begin() + static_cast<std::ptrdiff_t>(nvar));
        for (std::size_t v = 0; v < nvar; ++v) items.p[v] = 1.0 - (1.0 - items.p[v]) / (1.0 - items.c[v]);
    }
    require_thresholds(items, key);
    items.used.tstart.resize(nvar);
    items.used.t.resize(nvar);
    items.tfail.resize(nvar);
    for (std::size_t v = 0; v < nvar; ++v) {
        int status = -1;
        items.used.tstart[v] = num1::G01FAF(kTail, 1.0 - items.p[v], status);
    }
    for (std::size_t v = 0; v < nvar; ++v) {
        int status = 1;
        items.used.t[v] = num1::G01FAF(kTail, items.p[v], status);
        items.tfail[v] = status != 0;
    }
    if (items.guessing) {
        items.raw.tstart.resize(nvar);
        items.raw.t.resize(nvar);
        for (std::size_t v = 0; v < nvar; ++v) {
            int status = 1;
            items.raw.tstart[v] = num1::G01FAF(kTail, 1.0 - items.praw[v], status);
            status = 1;
            items.raw.t[v] = num1::G01FAF(kTail, items.praw[v], status);
        }
    }
}

// Cells, start value and Newton iterations of the pair (i, j), and the
// bound of a table with an empty cell.
void pair_work(const Items& items, int i, int j, PairWork& out) {
    const Table table = items.table(i, j);
    const Guessing guessing = items.guessing_of(i, j);
    out.sign = table.sign();
    const Cells cells = table_cells(table, guessing);
    const Margins& margins = cells.uncorrected ? items.raw : items.used;
    const std::size_t vi = static_cast<std::size_t>(i - 1), vj = static_cast<std::size_t>(j - 1);
    const Thresholds thresholds{margins.tstart[vi], margins.tstart[vj], margins.t[vi], margins.t[vj]};
    start(cells, thresholds, out);
    if (items.tfail[vi] || items.tfail[vj]) return;  // the run stops at this pair
    newton(out.ti, out.tj, cells.p11, out.r0, nullptr, 1, out);
    if (table.has_empty_cell()) out.bound = bound_of_neighbours(table, basis(cells, guessing));
}

// The pair's polychoric correlation, for a pair whose Newton iterations did
// not settle: POLCOR on the two columns (variable i first), its window line
// and boundary warning (handed back in HELD) naming the pair's own
// variables.
double fallback(std::span<const double> X, int nsubj, int i, int j, int luout, std::vector<BoundaryPair>* held) {
    const std::size_t n = static_cast<std::size_t>(nsubj);
    return POLPAIR(X.subspan(static_cast<std::size_t>(i - 1) * n, n), X.subspan(static_cast<std::size_t>(j - 1) * n, n),
                   nsubj, luout, i, j, held);
}

// In pair order: the window line, the choice that depends on the previous
// pair, the stops of failing library calls, the fall-backs, the bounds of
// tables with an empty cell.
void settle_pairs(std::span<const double> X, int NSUBJ, std::span<double> R, int LUOUT, const ItemPairs& pairs,
                  Items& items, std::vector<PairWork>& work, std::vector<BoundaryPair>* held) {
    static const rt::Format progress =
        rt::parse_format("(\"+\",T30,\"Computing tetrachoric correlation for varables \",I3,1X,I3)");
    static const rt::Format not_corrected = rt::parse_format(
        "(16X,\"!!!WARNING: GUESSING CORRECTION OF VARIABLES \",I3,\" AND \",I3,\" CANNOT BE MADE!!!\")");
    const std::size_t nvar = items.praw.size();
    double remembered = 0.0;
    for (std::size_t k = 0; k < pairs.size(); ++k) {
        const int i = pairs.i[k];
        const int j = pairs.j[k];
        PairWork& pair = work[k];
        const std::size_t vi = static_cast<std::size_t>(i - 1);
        const std::size_t vj = static_cast<std::size_t>(j - 1);
        rt::write(LUCON, progress, i, j);
        if (items.tfail[vi] || items.tfail[vj]) {
            int status = 0;
            items.used.t[vi] = num1::G01FAF(kTail, items.p[vi], status);
            status = 0;
            items.used.t[vj] = num1::G01FAF(kTail, items.p[vj], status);
            newton(pair.ti, pair.tj, pair.cells.p11, pair.r0, &remembered, 0, pair);
        }
        const bool first_only = pair.ambiguous && !(std::abs(remembered - pair.after_first.r) > kStepTolerance);
        Newton chosen = first_only ? pair.after_first : pair.run;
        if (chosen.failed) {
            newton(pair.ti, pair.tj, pair.cells.p11, pair.r0, &remembered, 0, pair);
            chosen = pair.run;
        }
        remembered = chosen.remembered;
        if (pair.cells.uncorrected) rt::write(LUOUT, not_corrected, j, i);
        const double r = signed_as(pair.sign, chosen.fallback ? fallback(X, NSUBJ, i, j, LUOUT, held) : chosen.r);
        R[vi + vj * nvar] = within(pair.sign, r, pair.bound);
    }
}

// ---------------------------------------------------------------------------
// Side files

// The formats Fw.d, Fw.(d-1), ..., Fw.0 of one field.
class Field {
public:
    Field(int width, int decimals) {
        for (int d = decimals; d >= 0; --d)
            formats_.push_back(rt::parse_format("(F" + std::to_string(width) + "." + std::to_string(d) + ")"));
    }
    // VALUE in the field with as many of its decimals as fit, so that a
    // reader of the field's format takes it: -1.000 does not fit F5.3 but
    // -1.00 does.  Asterisks only where not even the integer part fits.
    std::string operator()(double value) const {
        std::string text;
        for (const rt::Format& format : formats_) {
            text = rt::format_records(format, value);
            if (text.find('*') == std::string::npos) break;
        }
        return text;
    }

private:
    std::vector<rt::Format> formats_;
};

// An item number in WIDTH characters, or in as many as it needs.
std::string item_number(int v, int width) {
    std::string text = std::to_string(v);
    if (text.size() < static_cast<std::size_t>(width)) text.insert(0, static_cast<std::size_t>(width) - text.size(), ' ');
    return text;
}

// The .frq records of the pairs and the standard errors SE: counts, r(phi)
// and standard errors from the final cells, and R mirrored after the
// density's clamp, so R stays symmetric.
void write_frq(proc::Team& team, std::span<double> R, const ItemPairs& pairs, int NSUBJ, std::size_t nvar,
               const std::vector<PairWork>& work, std::vector<double>& se) {
    static const rt::Format small_cells =
        rt::parse_format("(\"WARNING! Small cell frequencies. Tetrachoric r may be biased\")");
    static const rt::Format uncorrected_cells =
        rt::parse_format("(\"WARNING! Guessing correction cannot be made. Cells and r are uncorrected\")");
    static const rt::Format pair_record = rt::parse_format(
        "(\"Variables \",A,\" and \",A/\"--------------------\"/\"      0         1\"/"
        "\"1 \",2(A,2X),\"     r(tet) = \",A,\"     std err  \",A/"
        "\"0 \",2(A,2X),\"     r(phi) = \",A//)");
    static const rt::Format pair_without_error = rt::parse_format(
        "(\"Variables \",A,\" and \",A/\"--------------------\"/\"      0         1\"/"
        "\"1 \",2(A,2X),\"     r(tet) = \",A,\"     std err  cannot be computed\"/"
        "\"0 \",2(A,2X),\"     r(phi) = \",A//)");
    static const Field count(8, 2), value(5, 3);
    const double n = NSUBJ;
    rt::write_in_order(team, LUFRQ, pairs.size(), [&](std::size_t k, rt::HeldRecords& held) {
        const int i = pairs.i[k];
        const int j = pairs.j[k];
        const Cells& cells = work[k].cells;
        const double n11 = n * cells.p11;
        const double n10 = n * cells.p10;
        const double n01 = n * cells.p01;
        const double n00 = n * cells.p00;
        const double rphi = signed_as(
            work[k].sign, (n11 * n00 - n01 * n10) / std::sqrt((n00 + n10) * (n11 + n10) * (n01 + n11) * (n01 + n00)));
        double& r = R[static_cast<std::size_t>(i - 1) + static_cast<std::size_t>(j - 1) * nvar];
        const double dens = BVNDEN(work[k].ti, work[k].tj, r);
        double error = 1.0 / (n * dens) * 1.0 / std::sqrt(1.0 / n01 + 1.0 / n11 + 1.0 / n00 + 1.0 / n10);
        // A density that is 0 in single precision leaves no standard error:
        // NaN marks it here.
        if (!(n01 > 0.0 && n11 > 0.0 && n00 > 0.0 && n10 > 0.0 && std::isfinite(error)))
            error = std::numeric_limits<double>::quiet_NaN();
        R[static_cast<std::size_t>(j - 1) + static_cast<std::size_t>(i - 1) * nvar] = r;
        if (n10 <= 5.0 || n00 <= 5.0 || n01 <= 5.0 || n11 <= 5.0) write(held, small_cells);
        if (cells.uncorrected) write(held, uncorrected_cells);
        const std::string vj = item_number(j, 3), vi = item_number(i, 3);
        if (std::isnan(error))
            write(held, pair_without_error, vj, vi, count(n01), count(n11), value(r), count(n00), count(n10), value(rphi));
        else
            write(held, pair_record, vj, vi, count(n01), count(n11), value(r), value(error), count(n00), count(n10),
                  value(rphi));
        se[static_cast<std::size_t>(i - 1) + static_cast<std::size_t>(j - 1) * nvar] = error;
        se[static_cast<std::size_t>(j - 1) + static_cast<std::size_t>(i - 1) * nvar] = error;
    });
}

// The .ser file, one record per row.  A standard error that could not be
// computed fills its field with asterisks: no reader takes them for a
// number, and every field keeps its place.
void write_ser(proc::Team& team, std::size_t nvar, const std::vector<double>& se) {
    static const rt::Format ser_record = rt::parse_format("(999(A,1X))");
    static const Field field(12, 9);
    static const std::string none(12, '*');
    rt::write_in_order(team, LUSER, nvar, [&](std::size_t a, rt::HeldRecords& held) {
        std::vector<std::string> row(nvar);
        for (std::size_t b = 0; b < nvar; ++b) {
            const double error = se[a + b * nvar];
            row[b] = std::isnan(error) ? none : field(error);
        }
        write(held, ser_record, row);
    });
}

}  // namespace

double tetrachoric_table(std::int64_t both, std::int64_t only_i, std::int64_t only_j, std::int64_t neither) {
    const Table table{both, only_i, only_j, neither};
    return table.valid() ? table_value(table, {}) : std::numeric_limits<double>::quiet_NaN();
}

void TETCOR(std::span<const double> X, int NSUBJ, int NVAR, std::span<double> R, int LUOUT,
            std::string_view JOBDIR, std::string_view JOBBAS, int CFLAG, std::span<const double> CPARM,
            int THREADS, std::span<const std::string> CTEXT, std::vector<BoundaryPair>* HELD) {
    static const rt::Format frq_head =
        rt::parse_format("(//'         Bias Corrected Cell Frequencies and Correlations'//)");
    static const rt::Format dff_record = rt::parse_format("(A,2X,A)");
    static const Field proportion(6, 4);

    const std::size_t nsubj = static_cast<std::size_t>(std::max(NSUBJ, 0));
    const std::size_t nvar = static_cast<std::size_t>(std::max(NVAR, 0));
    proc::Team team(proc::policy::pairs(THREADS, nvar));

    // The .frq file and its head; the keyed code, indicators and
    // proportions; the .dff file of the raw proportions.
    OPNMAT(LUFRQ, JOBDIR, JOBBAS, "frq");
    rt::write(LUFRQ, frq_head);
    const int key = keyed_code(X, nsubj, nvar);
    Items items;
    count_keyed(X, NSUBJ, nvar, key, team, items);
    OPNMAT(LUDFF, JOBDIR, JOBBAS, "dff");
    for (std::size_t v = 0; v < nvar; ++v)
        rt::write(LUDFF, dff_record, item_number(static_cast<int>(v + 1), 4), proportion(items.praw[v]));
    items.ctext = CTEXT;
    take_thresholds(CFLAG, CPARM, key, items);

    // Every pair's cells, start value and Newton iterations, in parallel,
    // then what depends on the order of the pairs.
    const ItemPairs pairs = item_pairs(nvar);
    std::vector<PairWork> work(pairs.size());
    parallel_for(team, pairs.size(), [&](std::size_t k) { pair_work(items, pairs.i[k], pairs.j[k], work[k]); }, 16);
    settle_pairs(X, NSUBJ, R, LUOUT, pairs, items, work, HELD);

    std::vector<double> se(nvar * nvar);
    write_frq(team, R, pairs, NSUBJ, nvar, work, se);
    // Unit diagonal; zero standard errors on it.
    for (std::size_t v = 0; v < nvar; ++v) R[v + v * nvar] = 1.0;

    OPNMAT(LUSER, JOBDIR, JOBBAS, "ser");
    write_ser(team, nvar, se);
    // .frq and .ser are closed; .dff stays open to the end of the run.
    rt::close_unit(LUFRQ);
    rt::close_unit(LUSER);
}

}  // namespace orv::engine
