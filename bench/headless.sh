#!/bin/bash
# Headless figures of the release build on two cores, each as min / median / max of the
# runs: the level checker's whole pack, every level with the autopilot (level_bench), peak
# memory and the first frame, and the store's syncs while a level plays.
# Usage: bench/headless.sh [runs]   (build first: cmake --build --preset release)
# FALLLINE_CORES picks the two cores (default 0,1); FALLLINE_BUILD another build folder (a
# build of another commit, to compare).
set -euo pipefail
runs=${1:-3}
root=$(cd "$(dirname "$0")/.." && pwd)
build=${FALLLINE_BUILD:-$root/build/release}
game=$build/game/fallline
out=$(mktemp -d /tmp/fallline-headless.XXXXXX)
pin=(taskset -c "${FALLLINE_CORES:-0,1}" env LP_NUM_THREADS=2)
first=(taskset -c "${FALLLINE_CORES:-0,1}")  # the first frame: the command alone, pinned

# min / median / max of the numbers on standard input.
spread() { sort -g | awk '{v[NR]=$1} END {printf "%s / %s / %s\n", v[1], v[int((NR+1)/2)], v[NR]}'; }
now() { date +%s.%N; }

echo "check_levels, whole pack (wall s):"
for _ in $(seq "$runs"); do
  start=$(now)
  "${pin[@]}" "$build/tools/check_levels" >"$out/check.txt"
  echo "$(now) - $start" | bc
done | spread
tail -1 "$out/check.txt"

echo "level_bench (whole run sim s / wall s per level, min / median / max of $runs runs):"
for i in $(seq "$runs"); do "${pin[@]}" "$build/bench/level_bench" >"$out/levels$i.txt"; done
for level in $(seq 1 10); do
  printf "  level %2d: " "$level"
  for i in $(seq "$runs"); do
    awk -v l="$level" '$1 == l {sub("×", "", $3); print $3}' "$out/levels$i.txt"
  done | spread
done
echo "  allocations per frame 600-1200 (game+engine, autopilot), last run:"
awk '$1 ~ /^[0-9]+$/ {printf "    level %2d: %s %s\n", $1, $(NF-1), $NF}' "$out/levels$runs.txt"
tail -1 "$out/levels$runs.txt"

echo "every level as its own program for 180 s with the autopilot: sim s per wall s, and per"
echo "processor s (user + system), min / median / max of $runs runs:"
for level in $(seq 0 9); do
  for _ in $(seq "$runs"); do
    rm -f "$out/p.db"*
    /usr/bin/time -f "%e %U %S" -o "$out/times" "${pin[@]}" "$game" --headless --scene "Test Level" \
      --autopilot --seconds 180 --store currentlevel=$level --save "$out/p.db" --report /dev/null
    cat "$out/times"
  done >"$out/level$level.txt"
  wall=$(awk '{printf "%.0f\n", 180 / $1}' "$out/level$level.txt" | spread)
  cpu=$(awk '{printf "%.0f\n", 180 / ($2 + $3)}' "$out/level$level.txt" | spread)
  printf "  level %2d: wall %s   processor %s\n" $((level + 1)) "$wall" "$cpu"
done

for level in 0 9; do
  echo "peak resident memory, level $((level + 1)) for 180 s (MB):"
  for _ in $(seq "$runs"); do
    rm -f "$out/m.db"*
    /usr/bin/time -f "%M" -o "$out/rss" "${pin[@]}" "$game" --headless --scene "Test Level" \
      --autopilot --seconds 180 --store currentlevel=$level --save "$out/m.db" --report /dev/null
    echo "scale=1; $(cat "$out/rss") / 1024" | bc
  done | spread
done

# The content check is remembered per build in the user's cache folder: one run first so
# that the figure is that of every start but the first after a build or a content change;
# the second figure is that first start (a cache folder of its own each run).
"$game" --headless --frames 1 --save "$out/f.db" --report /dev/null
echo "first frame: launch to exit after one frame, menu, fresh store (wall s):"
for _ in $(seq "$runs"); do
  rm -f "$out/f.db"* "$out/analytics-outbox.db"*
  start=$(now)
  "${first[@]}" "$game" --headless --frames 1 --save "$out/f.db" --report /dev/null
  echo "$(now) - $start" | bc
done | spread
echo "first frame as above, the first start of this build and content (wall s):"
for i in $(seq "$runs"); do
  rm -f "$out/f.db"* "$out/analytics-outbox.db"*
  start=$(now)
  XDG_CACHE_HOME="$out/cache$i" "${first[@]}" "$game" --headless --frames 1 --save "$out/f.db" \
    --report /dev/null
  echo "$(now) - $start" | bc
done | spread

rm -f "$out/f.db"* "$out/analytics-outbox.db"*
strace -f -e trace=fsync,fdatasync -o "$out/strace.txt" "$game" --headless --frames 1 \
  --save "$out/f.db" --report /dev/null
echo "store syncs of that first frame: $(grep -c sync "$out/strace.txt")"
echo "store syncs (fsync/fdatasync), level 1 from a fresh store:"
for seconds in 1 30 60; do
  rm -f "$out/s.db"*
  strace -f -e trace=fsync,fdatasync -o "$out/strace.txt" "$game" --headless --scene "Test Level" \
    --autopilot --seconds $seconds --save "$out/s.db" --report /dev/null
  echo "  --seconds $seconds: $(grep -c sync "$out/strace.txt")"
done
echo "results in $out"
