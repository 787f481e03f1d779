#!/usr/bin/env bash
# Inputs per CPU-second of fuzz targets as the test step fuzzes them: each target's run of a
# libFuzzer build (fuzz/run_fuzzer, with the environment its CTest test sets) for a number of
# seconds over a fresh copy of its seed corpus, timed by the user and system time it takes.
# Builds nothing: the build folder must hold the fuzz targets and their seed writers
# (`cmake --build <folder> --target fuzzers` of a BUILD_FUZZERS configuration, as scripts/test
# makes build/fuzz). Run r uses random seed <seed> + r - 1 for every target and build; with
# several build folders the runs alternate (A B A B ...) so each meets the same machine load,
# and the ratios of the medians to the first build's are printed.
#   fuzz/measure_rate.sh [-t seconds] [-n runs] [-s seed] [-g goal] [-T target,...] <build>...
# Defaults: 25 s (as the test step), 3 runs, seed 1, the progress and level targets, goal
# 1000 inputs per CPU-second. Pin it with taskset to keep it off cores that time other work.
set -uo pipefail

seconds=25
runs=3
seed=1
goal=1000
targets=progress,level
while [[ ${1:-} == -* ]]; do
  case $1 in
    -t) seconds=$2; shift 2 ;;
    -n) runs=$2; shift 2 ;;
    -s) seed=$2; shift 2 ;;
    -g) goal=$2; shift 2 ;;
    -T) targets=$2; shift 2 ;;
    *) break ;;
  esac
done
if [[ $# -lt 1 ]]; then
  echo "usage: measure_rate.sh [-t seconds] [-n runs] [-s seed] [-g goal] [-T target,...] <fuzz build folder>..." >&2
  exit 2
fi
IFS=, read -r -a names <<< "$targets"
builds=()
for b in "$@"; do builds+=("$(cd "$b" 2> /dev/null && pwd)") || { echo "measure_rate: no folder $b" >&2; exit 1; }; done
work=$(mktemp -d "${TMPDIR:-/tmp}/corvex-fuzzrate.XXXXXX")
trap 'rm -rf "$work"' EXIT

# test_line <build> <test name> <field>: from the build's CTest files, "command" gives the
# test's command line (one word a line), "env" its environment (one variable a line).
test_line() {
  local file
  file=$(grep -l -F "add_test([=[$2]=]" -r "$1" --include=CTestTestfile.cmake | head -n 1)
  [[ -n $file ]] || return 1
  if [[ $3 == command ]]; then
    grep -F "add_test([=[$2]=]" "$file" | head -n 1 | sed 's/^add_test(\[=\[[^]]*\]=\] //; s/)$//' | grep -o '"[^"]*"' | tr -d '"'
  else
    grep -F "set_tests_properties([=[$2]=]" "$file" | head -n 1 | sed -n 's/.* ENVIRONMENT "\([^"]*\)".*/\1/p' | tr ';' '\n'
  fi
}

# Each target's fuzzer, run_fuzzer and environment, and its seed corpus written anew here (in
# a folder of the target's name: a seed writer may serve several targets and pick by it).
for b in "${!builds[@]}"; do
  for name in "${names[@]}"; do
    mapfile -t run < <(test_line "${builds[$b]}" "fuzz_${name}_run" command)
    mapfile -t gen < <(test_line "${builds[$b]}" "fuzz_${name}_seeds" command)
    if [[ ${#run[@]} -lt 2 || ! -x ${run[1]} || ${#gen[@]} -lt 1 || ! -x ${gen[0]} ]]; then
      echo "measure_rate: ${builds[$b]} has no built libFuzzer target $name and seed writer" >&2
      exit 1
    fi
    echo "${run[0]}" > "$work/runner.$b.$name"
    echo "${run[1]}" > "$work/fuzzer.$b.$name"
    test_line "${builds[$b]}" "fuzz_${name}_run" env > "$work/env.$b.$name"
    mapfile -t vars < "$work/env.$b.$name"
    env "${vars[@]}" "${gen[0]}" "$work/seeds.$b/$name" > /dev/null 2>&1 || {
      echo "measure_rate: the seed writer ${gen[0]} failed" >&2
      exit 1
    }
    : > "$work/rates.$b.$name"
  done
done

# one_run <build index> <target> <seed>: prints "<inputs> <cpu seconds>" or "fail".
one_run() {
  local b=$1 name=$2 out="$work/run.$1.$2" vars cpu execs
  mapfile -t vars < "$work/env.$b.$name"
  cpu=$( { TIMEFORMAT='%U %S'; time env "${vars[@]}" CORVEX_FUZZ_SEED="$3" "$(cat "$work/runner.$b.$name")" \
    "$(cat "$work/fuzzer.$b.$name")" "$seconds" "$work/seeds.$b/$name" "$out" > "$work/report" 2>&1; } 2>&1)
  execs=$(awk '/stat::number_of_executed_units/ { print $2 }' "$out/fuzz.log" 2> /dev/null)
  if ! grep -q ': no finding in' "$work/report" || [[ -z $execs ]]; then
    echo fail
    return
  fi
  echo "$execs $(awk '{ print $1 + $2 }' <<< "$cpu")"
}

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

for r in $(seq "$runs"); do
  for name in "${names[@]}"; do
    for b in "${!builds[@]}"; do
      read -r execs cpu < <(one_run "$b" "$name" $((seed + r - 1)))
      if [[ $execs == fail ]]; then
        echo "run $r, $name, ${builds[$b]}: the fuzz run failed:" >&2
        head -n 60 "$work/report" >&2
        exit 1
      fi
      rate=$(awk -v e="$execs" -v c="$cpu" 'BEGIN { printf "%.0f", e / c }')
      printf 'run %d  %-10s %-40s %7d inputs in %6.2f CPU-s: %5d per CPU-second\n' "$r" "$name" "${builds[$b]}" "$execs" "$cpu" "$rate"
      echo "$rate" >> "$work/rates.$b.$name"
    done
  done
done
echo "medians over $runs runs of $seconds s (inputs per CPU-second; goal: $goal or more):"
for name in "${names[@]}"; do
  for b in "${!builds[@]}"; do
    m=$(median < "$work/rates.$b.$name")
    lo=$(sort -g "$work/rates.$b.$name" | head -n 1) hi=$(sort -g "$work/rates.$b.$name" | tail -n 1)
    verdict=$(awk -v m="$m" -v g="$goal" 'BEGIN { print (m >= g) ? "goal met" : "goal NOT met" }')
    ratio=""
    if ((b > 0)); then
      ratio=$(awk -v m="$m" -v f="$(median < "$work/rates.0.$name")" 'BEGIN { printf ", %.2fx the first", m / f }')
    fi
    printf '  %-10s %-40s %5d (%d-%d)  %s%s\n' "$name" "${builds[$b]}" "$m" "$lo" "$hi" "$verdict" "$ratio"
  done
done
