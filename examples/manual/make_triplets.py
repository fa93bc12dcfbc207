#!/usr/bin/env python3
"""Writes triplets.dat, the data of the manual's triplet-test example.

Six dichotomous items answered by 500 simulated subjects: items 1-5 follow
one normal factor (a subject answers 1 where the item's latent response
passes its threshold); item 6 is answered 1 by the subjects far out on the
factor at either end, which no normal factor model explains.  The
generator of the example job keeps the data the same on every machine.
"""
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
from make_example import Generator  # noqa: E402

NSUBJ = 500
LOADINGS = [0.8, 0.7, 0.7, 0.6, 0.6]
THRESHOLDS = [-0.5, 0.0, 0.3, 0.5, -0.2]


def main():
    gen = Generator(3)
    rows = []
    for subject in range(1, NSUBJ + 1):
        f = gen.normal()
        answers = []
        for a, t in zip(LOADINGS, THRESHOLDS):
            x = a * f + math.sqrt(1 - a * a) * gen.normal()
            answers.append(1 if x > t else 0)
        answers.append(1 if abs(f + 0.3 * gen.normal()) > 1.0 else 0)
        rows.append("%4d " % subject + "".join(str(v) for v in answers))
    with open(os.path.join(HERE, "triplets.dat"), "w") as out:
        out.write("\n".join(rows) + "\n")


if __name__ == "__main__":
    main()
