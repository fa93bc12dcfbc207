#!/usr/bin/env bash
# A whole orvcalc job against the orvcalc of a base commit, taken in turns
# so that other work on a shared machine weighs on both alike.  Prints the
# best of RUNS runs of each, the ratio of this tree's time to the base's,
# the load average, and whether the two reports are the same byte for byte.
#
# JOB is one of
#   trp  the triplet test: 60 mixed-sign items x 5,000 subjects
#        (bench/make_trp_data.py), model TRP;
#   pfa  the extraction benchmark: 10 principal-axis factors from a
#        1,000 x 1,000 correlation matrix (bench/make_factor_matrix.py,
#        bench/pfa10.in).
#
# The base is checked out into its own worktree outside this one and built
# there in Release, as this tree is in BUILD_DIR.
#
# Usage: bench/base_ratio.sh JOB [RUNS [BASE_COMMIT [BASE_WORKTREE [BUILD_DIR]]]]
#        (default 5 9a3a99d /work/bench-<commit> build-bench)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
job="${1:?usage: bench/base_ratio.sh trp|pfa [RUNS [BASE_COMMIT [BASE_WORKTREE [BUILD_DIR]]]]}"
runs="${2:-5}"
base="${3:-9a3a99d}"
base_tree="${4:-/work/bench-$base}"
build="${5:-$root/build-bench}"
tmp="$(mktemp -d /tmp/orv_baseratio_XXXXXX)"
trap 'rm -rf "$tmp"' EXIT

case "$job" in
    trp) job_file=trp.in report=trp.out
         title="triplet test, 60 items x 5,000 subjects" ;;
    pfa) job_file=pfa10.in report=pfa10.out
         title="PFA, 10 factors from 1,000 variables" ;;
    *)   echo "unknown job '$job': trp or pfa" >&2; exit 2 ;;
esac
make_job() {  # FOLDER: the job and its data
    case "$job" in
        trp) python3 "$root/bench/make_trp_data.py" "$1" ;;
        pfa) python3 "$root/bench/make_factor_matrix.py" "$1/r1000.cor" 1000 10
             cp "$root/bench/pfa10.in" "$1/pfa10.in" ;;
    esac
}

release() {  # SOURCE BUILD: configure and build orvcalc in Release
    cmake -S "$1" -B "$2" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_DISABLE_FIND_PACKAGE_Qt6=ON >/dev/null
    cmake --build "$2" --target orvcalc -j4 >/dev/null
}
if [ ! -d "$base_tree" ]; then
    git -C "$root" worktree add --detach "$base_tree" "$base" >/dev/null
fi
release "$base_tree" "$base_tree/build-release"
release "$root" "$build"

for side in base this; do
    mkdir -p "$tmp/$side"
    make_job "$tmp/$side"
done

now() { date +%s.%N; }
run() {  # SIDE ORVCALC: one run; prints its elapsed seconds
    local start end
    start="$(now)"
    (cd "$tmp/$1" && "$2" "$job_file" </dev/null >window 2>&1) || { echo "orvcalc failed ($1)" >&2; exit 1; }
    end="$(now)"
    awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f\n", b - a }'
}
best_base="" best_this=""
for _ in $(seq "$runs"); do
    t="$(run base "$base_tree/build-release/apps/orvcalc")"
    best_base="$(printf '%s\n%s\n' "$best_base" "$t" | sed '/^$/d' | sort -g | head -1)"
    t="$(run this "$build/apps/orvcalc")"
    best_this="$(printf '%s\n%s\n' "$best_this" "$t" | sed '/^$/d' | sort -g | head -1)"
done
echo "$title, $(nproc) CPUs, best of $runs runs each, taken in turns"
echo "  base $base  $best_base s"
echo "  this tree     $best_this s"
awk -v a="$best_this" -v b="$best_base" 'BEGIN { printf "  ratio         %.2f\n", a / b }'
echo "  load average  $(cut -d' ' -f1-3 /proc/loadavg)"
if cmp -s "$tmp/base/$report" "$tmp/this/$report"; then
    echo "  reports       identical"
else
    echo "  reports       differ"
fi
