#!/usr/bin/env bash
# The step's figures side by side, measured interleaved in one run: the board (bench_logic's
# netlist step), the flat reference loop with 80-bit values and with bytes (flat_eval.cpp
# --dispatch truth --type ldi|u8, built here from its source) at 10,000 and 100,000 gates, and
# the running program's five cases (bench_program --table), for one or more builds, round by round.
#
#   bench/side_by_side.sh FLAT_EVAL_DIR ROUNDS BUILD_BENCH_DIR [MORE_BENCH_DIRS...]
#
# FLAT_EVAL_DIR holds flat_eval.cpp and gen_netlist.py; each BUILD_BENCH_DIR holds bench_logic
# and bench_program. Prints one line per measurement; the medians are left to the reader.
set -euo pipefail
flat=$1 rounds=$2
shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
g++ -O2 -std=c++20 -o "$work/flat_eval" "$flat/flat_eval.cpp"
for n in 10000 100000; do /usr/bin/python3 "$flat/gen_netlist.py" $n --out-dir "$work" >/dev/null; done
for r in $(seq "$rounds"); do
  for n in 10000 100000; do
    for t in ldi u8; do
      "$work/flat_eval" "$work/n$n.txt" --cycles $((40000000 / n)) --dispatch truth --type $t |
        awk -v r="$r" -v n="$n" -v t="$t" '/gate_evals_per_s/ {print "round " r " flat truth+" t " " n " gates: " $6 " gate evaluations/s"}'
    done
  done
  for dir in "$@"; do
    "$dir/bench_logic" --benchmark_filter='BM_NetlistStep/(10000|100000)$' --benchmark_min_time=1 2>/dev/null |
      awk -v r="$r" -v d="$dir" '/BM_NetlistStep/ {for (i = 1; i <= NF; ++i) if ($i ~ /items_per_second/) {sub("items_per_second=", "", $i); print "round " r " board " $1 " (" d "): " $i " gate evaluations/s"}}'
    echo "round $r running program ($dir):"
    QT_QPA_PLATFORM=offscreen "$dir/bench_program" --table 2 1 2>/dev/null || true
  done
done
