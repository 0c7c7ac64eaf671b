#!/usr/bin/env bash
# The step's figures side by side, measured interleaved in one run: the board (bench_logic's
# netlist step), the flat reference loop with 80-bit values and with bytes (flat_eval.cpp
# --dispatch truth --type ldi|u8, built here from its source), Verilator (-O3, the model compiled
# at -O3) and Icarus Verilog on the same netlists at 1,000, 10,000 and 100,000 gates, and the
# running program's five cases (bench_program --table), for one or more builds, round by round.
#
#   bench/side_by_side.sh FLAT_EVAL_DIR ROUNDS BUILD_BENCH_DIR [MORE_BENCH_DIRS...]
#
# FLAT_EVAL_DIR holds flat_eval.cpp and gen_netlist.py; each BUILD_BENCH_DIR holds bench_logic
# and bench_program. Every rate is per second of CPU time, so other work on a shared machine
# slows the run but not the figures: the flat loop and both simulators run twice, C and 3C
# cycles, and the rate is the difference of the two CPU times (which leaves out reading and
# elaborating the netlist). With CORE=N every run is pinned to core N (taskset), so all variants
# share that core's caches and load alike. Verilator and Icarus (verilator, iverilog and vvp on
# the PATH) are skipped when missing; before the rounds each simulator's state after 64 cycles
# is checked against the generator's known answer. SIZES="1000 10000" measures other netlists;
# SIMS=DIR keeps the netlists and the simulators' builds in DIR and takes them from there when a
# later run finds them (Verilator compiles the 100,000-gate model for many minutes).
# Prints one line per measurement, then the medians: gate evaluations per CPU-second (a cycle
# is two steps of N gates, so a simulator's cycles count 2N each), the board against the flat
# loops and the simulators, and the program's share of the bare board's step rate.
set -euo pipefail
flat=$1 rounds=$2
shift 2
sizes=${SIZES:-1000 10000 100000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sims=${SIMS:-$work}
mkdir -p "$sims"
pin=()
[ -z "${CORE:-}" ] || pin=(taskset -c "$CORE")
g++ -O2 -std=c++20 -o "$work/flat_eval" "$flat/flat_eval.cpp"
for n in $sizes; do
  [ -f "$sims/n$n.json" ] || /usr/bin/python3 "$flat/gen_netlist.py" $n --out-dir "$sims" >/dev/null
done
known() { /usr/bin/python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))["check"]["state_hex"])' "$1"; }

# The simulators, built once. The Verilator harness clocks the model C cycles and prints the
# first 64 flip-flops (the netlist's `sig` output), the Icarus testbench prints them all.
have_verilator=0 have_icarus=0
command -v verilator >/dev/null && have_verilator=1
command -v iverilog >/dev/null && command -v vvp >/dev/null && have_icarus=1
cat >"$sims/harness.cpp" <<'CPP'
#include <cstdio>
#include <cstdlib>
#include "Vnetlist.h"
#include "verilated.h"
int main(int argc, char** argv) {
  long cycles = argc > 1 ? std::atol(argv[1]) : 100;
  VerilatedContext ctx;
  Vnetlist top{&ctx};
  top.clk = 0;
  top.eval();
  for (long i = 0; i < cycles; ++i) {
    top.clk = 1;
    top.eval();
    top.clk = 0;
    top.eval();
  }
  std::printf("%016llx\n", (unsigned long long)top.sig);
  top.final();
  return 0;
}
CPP
for n in $sizes; do
  want=$(known "$sims/n$n.json")
  if [ $have_verilator = 1 ]; then
    [ -x "$sims/v$n/vnet" ] ||
      verilator -O3 --cc --exe --build -j "${JOBS:-4}" -Wno-fatal -Wno-lint -Wno-style \
        --top-module netlist -CFLAGS -O3 -MAKEFLAGS OPT_FAST=-O3 -Mdir "$sims/v$n" \
        "$sims/n$n.v" "$sims/harness.cpp" -o vnet >"$sims/v$n.log" 2>&1 ||
      { tail -20 "$sims/v$n.log" >&2; exit 1; }
    got=$("$sims/v$n/vnet" 64)
    [ "$got" = "${want: -16}" ] || { echo "verilator $n gates: state $got, want ${want: -16}" >&2; exit 1; }
  fi
  if [ $have_icarus = 1 ]; then
    [ -f "$sims/i$n.vvp" ] || iverilog -o "$sims/i$n.vvp" "$sims/n$n.v" "$sims/n${n}_tb.v"
    got=$(vvp -n "$sims/i$n.vvp" +cycles=64 | awk '/^state/ {print $2}')
    [ "$got" = "$want" ] || { echo "icarus $n gates: state $got, want $want" >&2; exit 1; }
  fi
done
[ $have_verilator = 1 ] || echo "side_by_side: no verilator, its columns are left out" >&2
[ $have_icarus = 1 ] || echo "side_by_side: no iverilog/vvp, its columns are left out" >&2

TIMEFORMAT='%3U %3S'
cpu_of() { { time "${pin[@]}" "$@" >/dev/null; } 2>&1 | awk '{print $1 + $2}'; }
# rate NAME N C CMD...: runs CMD with @C@ replaced by C and by 3C cycles; gate evaluations/s.
rate() {
  local name=$1 n=$2 c=$3 t1 t3
  shift 3
  t1=$(cpu_of "${@//@C@/$c}")
  t3=$(cpu_of "${@//@C@/$((3 * c))}")
  awk -v r="$r" -v name="$name" -v n="$n" -v c="$c" -v a="$t1" -v b="$t3" 'BEGIN {
    printf "round %d %s %d gates: %.4g gate evaluations/s\n", r, name, n, (b > a ? 4 * c * n / (b - a) : 0) }' |
    tee -a "$results"
}
results="$work/results"
: >"$results"
for r in $(seq "$rounds"); do
  for n in $sizes; do
    for t in ldi u8; do
      rate "flat truth+$t" $n $((80000000 / n)) "$work/flat_eval" "$sims/n$n.txt" --cycles @C@ --dispatch truth --type $t
    done
    [ $have_verilator = 0 ] || rate "verilator -O3" $n $((800000000 / n)) "$sims/v$n/vnet" @C@
    [ $have_icarus = 0 ] || rate "icarus vvp" $n $((1000000 / n)) vvp -n "$sims/i$n.vvp" +cycles=@C@
  done
  filter=$(echo $sizes | sed 's/ /|/g')
  for dir in "$@"; do
    "${pin[@]}" "$dir/bench_logic" --benchmark_filter="BM_NetlistStep/($filter)\$" --benchmark_min_time=1 2>/dev/null |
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
  # x as a factor: "2.61" above 1, "1/2.61" below
  function factor(x) { return x <= 0 ? "-" : x >= 1 ? sprintf("%.2f", x) : sprintf("1/%.2f", 1 / x) }
  / board / { key = "board " $4 " " $5; v[key] = v[key] " " $(NF - 2); boards[key] = $4 " " $5; next }
  / program / { key = $4 " " $5; bare[key] = bare[key] " " $7; prog[key] = prog[key] " " $9; cases[key] = 1; next }
  / gates: / { key = $3 " " $4 " " $5; v[key] = v[key] " " $(NF - 2); refs[key] = 1 }
  END {
    for (k in refs) med[k] = median(v[k])
    for (k in boards) med[k] = median(v[k])
    for (k in refs) printf "  %-40s %12.4g gate evaluations/s\n", k, med[k]
    for (k in boards) {
      split(boards[k], p, " ")
      n = p[2]
      printf "  %-40s %12.4g gate evaluations/s  (%sx truth+ldi, %sx truth+u8, %sx verilator -O3, %sx icarus)\n",
             k, med[k], factor(med[k] / med["flat truth+ldi " n]), factor(med[k] / med["flat truth+u8 " n]),
             factor(med["verilator -O3 " n] ? med[k] / med["verilator -O3 " n] : 0),
             factor(med["icarus vvp " n] ? med[k] / med["icarus vvp " n] : 0)
    }
    for (k in cases) {
      b = median(bare[k]); q = median(prog[k])
      printf "  %-40s bare %12.0f steps/s, program %12.0f steps/s: %5.1f %%\n", k, b, q, (b > 0 ? 100 * q / b : 0)
    }
  }
AWK
awk -f "$work/summary.awk" "$results" | sort
