#!/usr/bin/env bash
# The benchmarks of two revisions side by side, in one run on this machine: builds both
# (Release, benchmarks on, tests off, ccache) in temporary worktrees, runs every benchmark
# program that both have with the same filter and repetitions, one revision right after the
# other (which goes first alternates from program to program), and prints for each
# benchmark present in both by name its median real time before, after, and after/before
# (the processor time's ratio beside it: a load that other programs put on the machine
# inflates the first, hardly the second). Then whole zarvel-cli commands on the generated
# 1,000-frame folder, the two programs taking turns.
#
# Usage: bash bench/before_after.sh [options] BEFORE_REV [AFTER_REV]   (AFTER_REV: HEAD)
#   --programs REGEX   only the benchmark programs whose name matches (e.g. 'Cli|Atlas')
#   --filter REGEX     --benchmark_filter for every program (default: all)
#   --repetitions N    --benchmark_repetitions (default 3; the table shows the median)
#   --min-time T       --benchmark_min_time for every program (e.g. 2 for two seconds; a
#                      benchmark that fixes its iterations keeps them)
#   --passes N         run the pair N times over, taking turns (default 1; the table
#                      shows the median of the passes' medians)
#   --rounds N         runs of each whole command per revision (default 5; the median)
#   --cpus LIST        pin every run to these processors (taskset -c LIST, e.g. 2-5)
#   --jobs N           build parallelism (default 4)
#   --work DIR         keep the worktrees, builds and reports in DIR and reuse them in a
#                      later run (default: a temporary folder, removed at the end)
#   --no-commands      the benchmark programs only
#   --threshold PCT    rows slower by more than PCT percent are marked (default 10)
# Prints the table to standard output; the reports (one JSON per program, revision and pass)
# stay in DIR/reports/ with --work; each run replaces them. Not run by CI: it takes two builds and tens of minutes.
set -euo pipefail

usage() { sed -n '2,27p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2; }

programs_re='.'
filter='.'
repetitions=3
min_time=''
passes=1
rounds=5
cpus=''
jobs=4
work=''
commands=1
threshold=10
revs=()
while [ $# -gt 0 ]; do
  case "$1" in
    --programs) programs_re=$2; shift 2 ;;
    --filter) filter=$2; shift 2 ;;
    --repetitions) repetitions=$2; shift 2 ;;
    --min-time) min_time=$2; shift 2 ;;
    --passes) passes=$2; shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    --cpus) cpus=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    --work) work=$2; shift 2 ;;
    --no-commands) commands=0; shift ;;
    --threshold) threshold=$2; shift 2 ;;
    -h|--help) usage ;;
    -*) echo "before_after: unknown option $1" >&2; usage ;;
    *) revs+=("$1"); shift ;;
  esac
done
[ ${#revs[@]} -ge 1 ] && [ ${#revs[@]} -le 2 ] || usage

repo=$(cd "$(dirname "$0")/.." && pwd)
before_rev=$(git -C "$repo" rev-parse --verify "${revs[0]}^{commit}")
after_rev=$(git -C "$repo" rev-parse --verify "${revs[1]:-HEAD}^{commit}")

keep=1
if [ -z "$work" ]; then
  work=$(mktemp -d "${TMPDIR:-/tmp}/zarvel-before-after.XXXXXX")
  keep=0
fi
mkdir -p "$work"
work=$(cd "$work" && pwd)
cleanup() {
  if [ "$keep" = 0 ]; then
    for side in before after; do
      [ -d "$work/$side" ] && git -C "$repo" worktree remove --force "$work/$side" 2>/dev/null || true
    done
    rm -rf "$work"
  fi
}
trap cleanup EXIT

pin=()
[ -n "$cpus" ] && pin=(taskset -c "$cpus")
log() { echo "before_after: $*" >&2; }

# A worktree of `rev` at $work/$side, built into $work/$side/build-ba.
build_side() {
  local side=$1 rev=$2 tree="$work/$1"
  if [ -d "$tree" ] && git -C "$tree" rev-parse HEAD >/dev/null 2>&1; then
    [ "$(git -C "$tree" rev-parse HEAD)" = "$rev" ] || git -C "$tree" checkout -q --detach "$rev"
  else
    rm -rf "$tree"
    git -C "$repo" worktree add -q --detach "$tree" "$rev"
  fi
  log "$side: building $(git -C "$tree" log -1 --format='%h %s' | cut -c1-60)"
  # Paths below the worktree are hashed relative to it, so that both sides and later runs
  # share the compiler cache wherever the worktree lies.
  CCACHE_BASEDIR="$tree" cmake -S "$tree" -B "$tree/build-ba" -DCMAKE_BUILD_TYPE=Release \
    -DZARVEL_BUILD_BENCH=ON -DZARVEL_BUILD_TESTS=OFF \
    -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache >"$work/$side-configure.log" 2>&1 \
    || { tail -n 30 "$work/$side-configure.log" >&2; exit 1; }
  CCACHE_BASEDIR="$tree" cmake --build "$tree/build-ba" -j"$jobs" >"$work/$side-build.log" 2>&1 \
    || { grep -m 20 -B2 -A8 'error' "$work/$side-build.log" >&2 || tail -n 30 "$work/$side-build.log" >&2; exit 1; }
}
build_side before "$before_rev"
build_side after "$after_rev"

# Each side's benchmarks write their generated folders into a temporary folder of its own,
# apart from the other side's and from other runs on the machine.
mkdir -p "$work/reports" "$work/tmp-before" "$work/tmp-after"
export QT_QPA_PLATFORM=offscreen

names() { for p in "$work/$1/build-ba"/bench_*; do [ -f "$p" ] && [ -x "$p" ] && basename "$p"; done | sort; }
mapfile -t common < <(comm -12 <(names before) <(names after) | grep -E -- "$programs_re" || true)
mapfile -t only_before < <(comm -23 <(names before) <(names after))
mapfile -t only_after < <(comm -13 <(names before) <(names after))
[ ${#common[@]} -gt 0 ] || { log "no benchmark program in both builds matches '$programs_re'"; exit 1; }

run_program() {
  local side=$1 name=$2 pass=$3 status=0
  (cd "$work/$side/build-ba" && TMPDIR="$work/tmp-$side" timeout --foreground 3600 "${pin[@]}" "./$name" \
     --benchmark_filter="$filter" --benchmark_repetitions="$repetitions" ${min_time:+--benchmark_min_time="$min_time"} \
     --benchmark_report_aggregates_only=true \
     --benchmark_out="$work/reports/$side-$name-$pass.json" --benchmark_out_format=json) \
    >"$work/reports/$side-$name-$pass.log" 2>&1 || status=$?
  [ "$status" = 0 ] || log "$side: $name exited with status $status (see $work/reports/$side-$name-$pass.log)"
}
rm -f "$work/reports/"*.json "$work/reports/"*.log
index=0
for pass in $(seq 1 "$passes"); do
  for name in "${common[@]}"; do
    started=$SECONDS
    if [ $((index % 2)) = 0 ]; then run_program before "$name" "$pass"; run_program after "$name" "$pass"
    else run_program after "$name" "$pass"; run_program before "$name" "$pass"; fi
    log "pass $pass/$passes: $name ($((SECONDS - started)) s)"
    index=$((index + 1))
  done
done

echo "Before: $(git -C "$repo" log -1 --format='%h %s' "$before_rev" | cut -c1-70)"
echo "After:  $(git -C "$repo" log -1 --format='%h %s' "$after_rev" | cut -c1-70)"
more=''
[ "$passes" -gt 1 ] && more=" in each of $passes passes (the median of the passes)"
echo "Median of $repetitions repetitions$more${cpus:+, on processors $cpus}, in ms; real time,"
echo "and processor time's ratio; '*' marks a program whose source (or a bench/ header it"
echo "includes) differs between the revisions, '!' a row more than $threshold% slower after."
python3 - "$work/reports" "$threshold" "$repo" "$before_rev" "$after_rev" "$passes" "${common[@]}" <<'PY'
import json, os, statistics, subprocess, sys
reports, threshold, repo, before_rev, after_rev = sys.argv[1], float(sys.argv[2]), sys.argv[3], sys.argv[4], sys.argv[5]
passes = int(sys.argv[6])
programs = sys.argv[7:]
scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}

# The median real and processor times of each benchmark in one report (the aggregate
# median when the runs were repeated), and the benchmarks that reported an error.
def load_pass(path):
    try:
        runs = json.load(open(path))["benchmarks"]
    except (OSError, ValueError, KeyError):
        return {}, []
    rows, errors = {}, []
    aggregated = any(r.get("run_type") == "aggregate" for r in runs)
    for r in runs:
        name = r.get("run_name", r["name"])
        if r.get("error_occurred"):
            errors.append(name)
            continue
        if aggregated and r.get("aggregate_name") != "median":
            continue
        unit = scale.get(r.get("time_unit", "ns"), 1e-6)
        rows[name] = (r["real_time"] * unit, r["cpu_time"] * unit)
    return rows, errors

# Over every pass: the median of the passes' figures, for the benchmarks every pass has.
def load(side, program):
    results = [load_pass(os.path.join(reports, "%s-%s-%d.json" % (side, program, p))) for p in range(1, passes + 1)]
    errors = sorted(set(e for _, errs in results for e in errs))
    names = set.intersection(*(set(rows) for rows, _ in results))
    rows = {n: tuple(statistics.median(rows[n][i] for rows, _ in results) for i in (0, 1)) for n in names}
    return rows, errors

def changed(program):
    source = "bench/%s.cpp" % program[len("bench_"):]
    text = subprocess.run(["git", "-C", repo, "show", "%s:%s" % (after_rev, source)], capture_output=True, text=True).stdout
    headers = ["bench/" + line.split('"')[1] for line in text.splitlines()
               if line.startswith('#include "') and "/" not in line.split('"')[1]]
    return subprocess.run(["git", "-C", repo, "diff", "--quiet", before_rev, after_rev, "--", source] + headers,
                          stdout=subprocess.DEVNULL).returncode != 0

def ms(value):
    return "%.3f" % value if value < 10 else "%.1f" % value

lines, slower, missing = [], 0, []
for program in programs:
    before, errors_b = load("before", program)
    after, errors_a = load("after", program)
    mark = "*" if changed(program) else " "
    for name in errors_b + errors_a:
        missing.append("%s %s: error in a run" % (program, name))
    for name in sorted(set(before) | set(after)):
        if name not in before or name not in after:
            missing.append("%s %s: %s only" % (program, name, "before" if name in before else "after"))
            continue
        (rb, cb), (ra, ca) = before[name], after[name]
        ratio = ra / rb if rb > 0 else float("inf")
        cpu = ca / cb if cb > 0 else float("inf")
        flag = "!" if ratio > 1 + threshold / 100 else " "
        slower += flag == "!"
        lines.append((mark + program[len("bench_"):], name, ms(rb), ms(ra), "%.2f" % ratio, "%.2f" % cpu, flag))
head = ("program", "benchmark", "before ms", "after ms", "after/before", "cpu a/b", "")
width = [max(len(str(row[i])) for row in lines + [head]) for i in range(len(head))]
for row in [head] + lines:
    print("  ".join(str(c).ljust(width[i]) if i < 2 else str(c).rjust(width[i]) for i, c in enumerate(row)).rstrip())
print("%d benchmarks in both, %d more than %g%% slower after" % (len(lines), slower, threshold))
for m in missing:
    print("  not compared: " + m)
PY
[ ${#only_before[@]} -eq 0 ] || echo "programs before only: ${only_before[*]}"
[ ${#only_after[@]} -eq 0 ] || echo "programs after only: ${only_after[*]}"

[ "$commands" = 1 ] || exit 0
# Whole commands of the two zarvel-cli programs on the same input: the 1,000-frame folder
# with both puppies that bench_CliBench generates (made by the after side's run above, or
# now). A command that fails on either side is listed, not timed.
folder="$work/tmp-after/zarvel-bench-animation-1000/"
if [ ! -f "$folder/complete_m" ]; then
  (cd "$work/after/build-ba" && TMPDIR="$work/tmp-after" ./bench_CliBench --benchmark_filter=BM_Check1000 \
     --benchmark_min_time=0.001 >/dev/null 2>&1) || true
fi
[ -f "$folder/complete_m" ] || { log "no generated folder at $folder: whole commands left out"; exit 0; }
echo
echo "Whole commands, median of $rounds runs each, the two programs taking turns${cpus:+, on processors $cpus}:"
python3 - "$work" "$folder" "$rounds" "$threshold" "${pin[@]}" <<'PY'
import os, shutil, statistics, subprocess, sys, time
work, folder, rounds, threshold, pin = sys.argv[1], sys.argv[2], int(sys.argv[3]), float(sys.argv[4]), sys.argv[5:]
items = folder + "items"
commands = [
    ("--help", ["--help"]),
    ("check", ["check", items, "--puppies", folder]),
    ("check --json", ["check", items, "--puppies", folder, "--json"]),
    ("render --variant both --sheet --json", ["render", items, "--puppies", folder, "--variant", "both",
                                              "--sheet", "{out}/sheet.png", "--json", "{out}/sheet.json"]),
    ("render --trim --background transparent", ["render", items, "--puppies", folder, "--variant", "both", "--trim",
                                                 "--background", "transparent", "--sheet", "{out}/trim.png",
                                                 "--json", "{out}/trim.json"]),
    ("render --gif", ["render", items, "--puppies", folder, "--sheet", "{out}/gif.png", "--gif", "{out}/a.gif"]),
    ("export (PNGs)", ["export", items, "{out}/export"]),
]
def run(side, args):
    out = os.path.join(work, "out-" + side)
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    argv = pin + [os.path.join(work, side, "build-ba", "zarvel-cli")] + [a.replace("{out}", out) for a in args]
    started = time.perf_counter()
    status = subprocess.run(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode
    return time.perf_counter() - started, status
head = ("command", "before ms", "after ms", "after/before", "")
rows = []
for label, args in commands:
    times = {"before": [], "after": []}
    statuses = set()
    for k in range(rounds):
        for side in (("before", "after") if k % 2 == 0 else ("after", "before")):
            seconds, status = run(side, args)
            times[side].append(seconds * 1e3)
            statuses.add((side, status))
    failed = sorted("%s exit %d" % s for s in statuses if s[1] != 0)
    if failed:
        rows.append((label, "-", "-", "not timed: " + ", ".join(sorted(set(failed))), ""))
        continue
    b, a = statistics.median(times["before"]), statistics.median(times["after"])
    rows.append((label, "%.1f" % b, "%.1f" % a, "%.2f" % (a / b), "!" if a / b > 1 + threshold / 100 else ""))
width = [max(len(r[i]) for r in rows + [head]) for i in range(len(head))]
for r in [head] + rows:
    print("  ".join(c.ljust(width[i]) if i == 0 else c.rjust(width[i]) for i, c in enumerate(r)).rstrip())
PY
