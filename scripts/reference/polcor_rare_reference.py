#!/usr/bin/env python3
"""Reference polychoric correlations of tables with rare categories and
near-empty corners, and of one table too large for a likelihood floor.

Each is polycor's two-step estimate: the thresholds are the normal deviates
of the cumulative margins, and r maximises the log-likelihood
sum N(a, b) ln P(a, b; r) over (-1, 1), unbounded (the engine's search
stops at +-0.9).  The cell probabilities are differences of Phi2 at the
thresholds, Phi2(h, k; r) by Plackett's identity (as in
tetcor_strong_reference), in 50-digit arithmetic; r is the root of the
score, by a bracketing solver, next to the largest likelihood on a grid.

Each output line:  ROWS COLS N(1,1) N(1,2) ... N(ROWS,COLS) RHO
  the counts row by row; rows are the categories (ascending) of the
  lower-numbered variable, columns those of the higher-numbered one.

With --bound it prints, in the same layout, the audit of the search's
bound instead: tables with an empty corner cell and strongly associated
tables without one, made by a seeded generator, each with the largest
likelihood on [-0.9, 0.9]: 0.9 or -0.9 where the likelihood rises to that
end of the interval (the slope there points out of it and no interior
value is higher), else the root of the score inside.

Usage:  python3 scripts/reference/polcor_rare_reference.py > tests/engine/golden/polcor/rare_reference.txt
        python3 scripts/reference/polcor_rare_reference.py --bound > tests/engine/golden/polcor/bound_reference.txt
Needs mpmath; the tests read the committed output and never run it.
"""
import os
import random
import sys

import mpmath as mp

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tetcor_strong_reference import density_dtheta, deviate  # noqa: E402

mp.mp.dps = 50

TABLES = [
    # 1,000 subjects, 2 x 2: both keyed 7, one of them 3 each, neither 987.
    [[987, 3], [3, 7]],
    [[9990, 5], [4, 1]],
    # 3 x 3, rare upper categories and near-empty corners.
    [[985, 8, 1], [8, 3, 1], [1, 1, 2]],
    [[970, 15, 2], [15, 5, 1], [2, 1, 1]],
    # 800,000 subjects: every likelihood lies below -999999.
    [[240000, 160000], [160000, 240000]],
]


def thresholds(margin):
    n = sum(margin)
    cum = 0
    out = [-mp.inf]
    for m in margin[:-1]:
        cum += m
        out.append(deviate(mp.mpf(cum) / n))
    return out + [mp.inf]


def phi2(h, k, r):
    if h == -mp.inf or k == -mp.inf:
        return mp.mpf(0)
    if h == mp.inf:
        return mp.ncdf(k)
    if k == mp.inf:
        return mp.ncdf(h)
    return mp.ncdf(h) * mp.ncdf(k) + mp.quad(lambda t: density_dtheta(h, k, t), [0, mp.asin(r)])


def density(h, k, r):
    if mp.isinf(h) or mp.isinf(k):
        return mp.mpf(0)
    return mp.exp(-(h * h + k * k - 2 * r * h * k) / (2 * (1 - r * r))) / (2 * mp.pi * mp.sqrt(1 - r * r))


def cells(f, tr, tc, r):
    """f over the corners of every cell, combined as a cell probability."""
    g = [[f(h, k, r) for k in tc] for h in tr]
    return [[g[a][b] - g[a - 1][b] - g[a][b - 1] + g[a - 1][b - 1] for b in range(1, len(tc))]
            for a in range(1, len(tr))]


def loglik(table, tr, tc, r):
    p = cells(phi2, tr, tc, r)
    return mp.fsum(n * mp.log(q) for row, prow in zip(table, p) for n, q in zip(row, prow) if n)


def score(table, tr, tc, r):
    p = cells(phi2, tr, tc, r)
    d = cells(density, tr, tc, r)
    return mp.fsum(n * dq / q for row, prow, drow in zip(table, p, d) for n, q, dq in zip(row, prow, drow) if n)


def best_on_grid(table, tr, tc, last):
    """The largest likelihood and its r on the grid k / 20, k = -LAST ..
    LAST.  Grid values where an observed cell's probability vanishes in
    this precision are not candidates."""
    grid = []
    for k in range(-last, last + 1):
        r = mp.mpf(k) / 20
        p = cells(phi2, tr, tc, r)
        if all(q > 0 for row, prow in zip(table, p) for n, q in zip(row, prow) if n):
            grid.append((loglik(table, tr, tc, r), r))
    return max(grid)


def estimate(table):
    """The largest likelihood on a grid of step 0.05, then the root of the
    score next to it."""
    tr = thresholds([sum(row) for row in table])
    tc = thresholds([sum(col) for col in zip(*table)])
    start = best_on_grid(table, tr, tc, 19)[1]
    lo, hi = start - mp.mpf(1) / 20, min(start + mp.mpf(1) / 20, 1 - mp.mpf(10) ** -4)
    assert score(table, tr, tc, lo) > 0 > score(table, tr, tc, hi), table
    rho = mp.findroot(lambda r: score(table, tr, tc, r), (lo, hi), solver="anderson")
    assert lo < rho < hi, table
    return rho


BOUND = mp.mpf(9) / 10


def bounded(table):
    """The largest likelihood on [-0.9, 0.9]: a bound where the likelihood
    rises to it, else the root of the score next to the best of a grid of
    step 0.05 (values where an observed cell has no probability left out)."""
    tr = thresholds([sum(row) for row in table])
    tc = thresholds([sum(col) for col in zip(*table)])
    start = best_on_grid(table, tr, tc, 18)[1]
    if start == BOUND and score(table, tr, tc, BOUND) > 0:
        return BOUND
    if start == -BOUND and score(table, tr, tc, -BOUND) < 0:
        return -BOUND
    lo, hi = max(start - mp.mpf(1) / 20, -BOUND), min(start + mp.mpf(1) / 20, BOUND)
    s_lo, s_hi = score(table, tr, tc, lo), score(table, tr, tc, hi)
    if s_hi > 0:  # rising at the upper end of the bracket: that end is the bound
        assert hi == BOUND, table
        return BOUND
    if s_lo < 0:
        assert lo == -BOUND, table
        return -BOUND
    rho = mp.findroot(lambda r: score(table, tr, tc, r), (lo, hi), solver="anderson")
    assert lo < rho < hi, table
    return rho


def audit_tables():
    """Seeded tables: 2 x 2 with one empty cell (the likelihood rises to
    +-1), 2 x 3, 3 x 3 and 3 x 4 with an empty corner, tables without an
    empty cell whose association is near the bound, and tables whose empty
    corner lies beside a rare category (a likelihood flat to some 1e-10
    from 0.6 on, where the search stopped short of the bound)."""
    gen = random.Random(20261213)
    tables = []
    for _ in range(60):
        n = gen.choice([20, 30, 40, 60, 100, 200, 500])
        while True:
            cells4 = [gen.randint(0, n) for _ in range(3)]
            if sum(cells4) < n:
                break
        cells4.append(n - sum(cells4))
        cells4[gen.randrange(4)] = 0
        if sum(cells4) < 12 or min(cells4[0] + cells4[1], cells4[2] + cells4[3], cells4[0] + cells4[2],
                                   cells4[1] + cells4[3]) == 0:
            continue
        tables.append([cells4[:2], cells4[2:]])
    for rows, cols, count in ((2, 3, 40), (3, 3, 60), (3, 4, 40)):
        for _ in range(count):
            # Mostly on the diagonal, one empty corner that the sign decides.
            spread = gen.choice([4, 12, 25])
            t = [[gen.randint(0, spread) for _ in range(cols)] for _ in range(rows)]
            for a in range(rows):
                b = round(a * (cols - 1) / max(rows - 1, 1))
                t[a][b] += gen.randint(5, 60)
            if gen.random() < 0.5:
                t = [row[::-1] for row in t]
                t[0][0] = 0
            else:
                t[0][cols - 1] = 0
            if gen.random() < 0.5:
                t[rows - 1][0 if t[0][0] != 0 else cols - 1] = 0
            if any(sum(row) == 0 for row in t) or any(sum(col) == 0 for col in zip(*t)):
                continue
            tables.append(t)
    for _ in range(40):
        # Strong association without empty cells: either side of the bound.
        a, d = gen.randint(30, 200), gen.randint(30, 200)
        b, c = gen.randint(1, 4), gen.randint(1, 4)
        t = [[a, b], [c, d]]
        if gen.random() < 0.5:
            t = [[b, a], [d, c]]
        tables.append(t)
    for _ in range(40):
        k, l, m = gen.randint(1, 8), gen.randint(1, 20), gen.choice([30, 50, 100, 300, 1000])
        t = [[k, 0], [m, l]]
        if gen.random() < 0.5:
            t = [list(col) for col in zip(*t)]
        if gen.random() < 0.5:
            t = t[::-1]
        tables.append(t)
    for _ in range(20):
        k, j = gen.randint(1, 4), gen.randint(0, 3)
        t = [[k, j, 0], [gen.randint(5, 60) for _ in range(3)], [gen.randint(0, 5), gen.randint(5, 40), gen.randint(2, 30)]]
        if gen.random() < 0.5:
            t = t[::-1]
        tables.append(t)
    # The table that stopped at 0.893249512.
    tables.append([[3, 0], [51, 6]])
    return tables


def main():
    if sys.argv[1:] == ["--bound"]:
        mp.mp.dps = 30
        print("# ROWS COLS counts (row by row) RHO: largest two-step likelihood on [-0.9, 0.9], +-0.9 at the bound")
        for table in audit_tables():
            counts = " ".join(str(n) for row in table for n in row)
            print(len(table), len(table[0]), counts, mp.nstr(bounded(table), 15), flush=True)
        return
    print("# ROWS COLS counts (row by row) RHO: two-step estimate, thresholds from the margins, r in (-1, 1)")
    for table in TABLES:
        counts = " ".join(str(n) for row in table for n in row)
        print(len(table), len(table[0]), counts, mp.nstr(estimate(table), 15))


if __name__ == "__main__":
    main()
