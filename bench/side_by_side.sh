#!/usr/bin/env bash
# The step's figures side by side, measured interleaved in one run: the board (bench_logic's
# netlist step), the flat reference loop with 80-bit values and with bytes (flat_eval.cpp
# --dispatch truth --type ldi|u8, built here from its source) at 10,000 and 100,000 gates, and
# the running program's five cases (bench_program --table), for one or more builds, round by round.
#
#   bench/side_by_side.sh FLAT_EVAL_DIR ROUNDS BUILD_BENCH_DIR [MORE_BENCH_DIRS...]
#
# FLAT_EVAL_DIR holds flat_eval.cpp and gen_netlist.py; each BUILD_BENCH_DIR holds bench_logic
# and bench_program. Every rate is per second of CPU time, so other work on a shared machine
# slows the run but not the figures: the flat loop runs twice, C and 3C cycles, and its rate is
# the difference of the two CPU times (which leaves out reading the netlist). With CORE=N every
# run is pinned to core N (taskset), so all variants share that core's caches and load alike.
# Prints one line per measurement, then the medians: gate evaluations per CPU-second, the
# board against the flat loops, and the program's share of the bare board's step rate.
set -euo pipefail
flat=$1 rounds=$2
shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
pin=()
[ -z "${CORE:-}" ] || pin=(taskset -c "$CORE")
g++ -O2 -std=c++20 -o "$work/flat_eval" "$flat/flat_eval.cpp"
for n in 10000 100000; do /usr/bin/python3 "$flat/gen_netlist.py" $n --out-dir "$work" >/dev/null; done
TIMEFORMAT='%3U %3S'
cpu_of() { { time "${pin[@]}" "$@" >/dev/null; } 2>&1 | awk '{print $1 + $2}'; }
results="$work/results"
: >"$results"
for r in $(seq "$rounds"); do
  for n in 10000 100000; do
    c=$((80000000 / n))
    for t in ldi u8; do
      t1=$(cpu_of "$work/flat_eval" "$work/n$n.txt" --cycles $c --dispatch truth --type $t)
      t3=$(cpu_of "$work/flat_eval" "$work/n$n.txt" --cycles $((3 * c)) --dispatch truth --type $t)
      # a cycle is two steps
      awk -v r="$r" -v n="$n" -v t="$t" -v c="$c" -v a="$t1" -v b="$t3" 'BEGIN {
        printf "round %d flat truth+%s %d gates: %.4g gate evaluations/s\n", r, t, n, 4 * c * n / (b - a) }' |
        tee -a "$results"
    done
  done
  for dir in "$@"; do
    "${pin[@]}" "$dir/bench_logic" --benchmark_filter='BM_NetlistStep/(10000|100000)$' --benchmark_min_time=1 2>/dev/null |
      awk -v r="$r" -v d="$dir" '/BM_NetlistStep/ {for (i = 1; i <= NF; ++i) if ($i ~ /items_per_second/) {
        v = $i; sub("items_per_second=", "", v); m = 1
        if (v ~ /G\/s$/) m = 1e9; else if (v ~ /M\/s$/) m = 1e6; else if (v ~ /k\/s$/) m = 1e3
        sub(/[GMk]?\/s$/, "", v); n = $1; sub(".*/", "", n)
        printf "round %d board %s %d gates: %.4g gate evaluations/s\n", r, d, n, v * m}}' | tee -a "$results"
    QT_QPA_PLATFORM=offscreen "${pin[@]}" "$dir/bench_program" --table 2 1 2>/dev/null |
      awk -v r="$r" -v d="$dir" 'NR > 1 {printf "round %d program %s %s: bare %s program %s\n", r, d, $1, $2, $3}' |
      tee -a "$results" || true
  done
done
echo
echo "medians of $rounds rounds (per CPU-second):"
cat >"$work/summary.awk" <<'AWK'
  function median(list,   a, k, i, j, t) {
    k = split(list, a, " ")
    for (i = 1; i <= k; ++i) for (j = i + 1; j <= k; ++j) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
    return k % 2 ? a[(k + 1) / 2] : (a[k / 2] + a[k / 2 + 1]) / 2
  }
  / flat / { key = "flat truth+" substr($4, 7) " " $5; v[key] = v[key] " " $(NF - 2); order[key] = 1 }
  / board / { key = "board " $4 " " $5; v[key] = v[key] " " $(NF - 2); order[key] = 1; boards[key] = $4 " " $5 }
  / program / { key = $4 " " $5; bare[key] = bare[key] " " $7; prog[key] = prog[key] " " $9; cases[key] = 1 }
  END {
    for (k in order) med[k] = median(v[k])
    for (k in order) if (k ~ /^flat/) printf "  %-40s %12.4g gate evaluations/s\n", k, med[k]
    for (k in boards) {
      split(boards[k], p, " ")
      n = p[2]
      printf "  %-40s %12.4g gate evaluations/s  (%.2fx truth+ldi, %.2fx truth+u8)\n", k, med[k],
             med[k] / med["flat truth+ldi " n], med[k] / med["flat truth+u8 " n]
    }
    for (k in cases) {
      b = median(bare[k]); q = median(prog[k])
      printf "  %-40s bare %12.0f steps/s, program %12.0f steps/s: %5.1f %%\n", k, b, q, (b > 0 ? 100 * q / b : 0)
    }
  }
AWK
awk -f "$work/summary.awk" "$results" | sort
