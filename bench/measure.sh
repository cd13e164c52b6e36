#!/usr/bin/env bash
# Measures the release program: headless simulation speed and peak memory, rendered frame
# times (the render benchmark and a windowed level under Xvfb) and launch to the first menu
# frame. Build first: cmake --preset release && cmake --build --preset release
# Usage: bench/measure.sh [runs]   (runs of each headless/launch measurement; default 3 / 5)
# CORES=2,3 pins to other cores (default 0,1); SECTIONS="windowed level_render_bench" runs only
# those of: headless render_bench windowed launch level_render_bench.
set -euo pipefail
cd "$(dirname "$0")/.."
game=${GAME:-build/release/game/fallline}  # GAME=... measures another build
bench=build/release/bench/render_bench
level_render=${LEVEL_RENDER_BENCH:-build/release/bench/level_render_bench}  # another build's
runs=${1:-3}
cores=${CORES:-0,1}
sections=" ${SECTIONS:-headless render_bench windowed launch level_render_bench} "
want() { [[ "$sections" == *" $1 "* ]]; }
out=$(mktemp -d /tmp/fallline-measure.XXXXXX)
echo "results in $out"

median() { python3 -c 'import sys,statistics as s; v=[float(x) for x in sys.argv[1:]]; print(f"{s.median(v):.4g}")' "$@"; }

echo "== machine"
echo "nproc: $(nproc)"
grep -m1 'model name' /proc/cpuinfo
dpkg-query -W -f='${Package} ${Version}\n' libgl1-mesa-dri 2>/dev/null || true

# 1. Headless, no rendering: simulated seconds per wall second, and peak resident memory.
# Once with the store file on disk, once on tmpfs: the store syncs each write to disk.
if want headless; then
shm=$(mktemp -d /dev/shm/fallline-measure.XXXXXX)
for dir in "$out" "$shm"; do
echo "-- store files in $dir"
for level in 0 1; do
  ratios=() rss=() walls=()
  for i in $(seq "$runs"); do
    db="$dir/h$level-$i.db" report="$out/h$level-$i.json" timing="$out/h$level-$i.time"
    store=()
    [ "$level" -gt 0 ] && store=(--store "currentlevel=$level")
    start=$(date +%s.%N)
    /usr/bin/time -v "$game" --headless --scene "Test Level" --autopilot --seconds 60 \
      --save "$db" "${store[@]}" --report "$report" 2>"$timing"
    end=$(date +%s.%N)
    sim=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["realTime"])' "$report")
    ratios+=("$(python3 -c "print($sim / ($end - $start))")")
    walls+=("$(python3 -c "print($end - $start)")")
    rss+=("$(awk -F': ' '/Maximum resident set size/ {print $2}' "$timing")")
    python3 -c 'import json,sys; r=json.load(open(sys.argv[1])); print("   level", r["game"]["levelIndex"] + 1, "autopilot", r["autopilot"], "raceTime", r["game"]["raceTime"])' "$report"
  done
  echo "level $((level + 1)): sim/wall ${ratios[*]} -> median $(median "${ratios[@]}")x;" \
    "max RSS kB ${rss[*]} -> median $(median "${rss[@]}")"
  # Launch, content and level load without the ride: a one-frame run of the same level.
  launches=()
  for i in $(seq "$runs"); do
    start=$(date +%s.%N)
    "$game" --headless --scene "Test Level" --autopilot --frames 1 --save "$dir/l$level-$i.db" \
      "${store[@]}" >/dev/null
    end=$(date +%s.%N)
    launches+=("$(python3 -c "print($end - $start)")")
  done
  launch=$(median "${launches[@]}") whole=$(median "${walls[@]}")
  echo "   one-frame run (launch + load) ${launches[*]} -> median $launch s;" \
    "ride alone $(python3 -c "print(f'{$sim / ($whole - $launch):.4g}')")x"
done
done
rm -rf "$shm"
fi

# 2a. The render benchmark: a synthetic level-like scene drawn offscreen, two cores.
if want render_bench; then
echo "== render_bench (taskset -c $cores, LP_NUM_THREADS=2)"
taskset -c "$cores" env LP_NUM_THREADS=2 "$bench" | tee "$out/render_bench.txt"
fi

# 2b. A whole level in a window under Xvfb, as a player runs it: every frame is rendered and
# presented. The screen is 720 x 1280, so the window opens at that size (the largest
# portrait window that fits). A shim timestamps each buffer swap, which gives every frame's time without
# touching the program. Default settings (dynamic render scale) and a fixed scale of 1.
cat >"$out/swaptimes.c" <<'EOF'
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
static FILE* out;
static void Stamp(void) {
  if (!out) out = fopen(getenv("SWAP_TIMES"), "w");
  struct timespec t;
  clock_gettime(CLOCK_REALTIME, &t);
  fprintf(out, "%lld.%09ld\n", (long long)t.tv_sec, t.tv_nsec);
  fflush(out);
}
/* The program opens SDL itself (and SDL the GL library) and looks their functions up in
   them, where no preload can stand in; the software GL driver shows each frame with one of
   these X calls, which it reaches through the ordinary link. */
int XShmPutImage(void* d, unsigned long w, void* gc, void* im, int sx, int sy, int dx, int dy,
                 unsigned int wd, unsigned int ht, int send) {
  static int (*real)(void*, unsigned long, void*, void*, int, int, int, int, unsigned int,
                     unsigned int, int);
  if (!real) real = dlsym(RTLD_NEXT, "XShmPutImage");
  int r = real(d, w, gc, im, sx, sy, dx, dy, wd, ht, send);
  Stamp();
  return r;
}
int XPutImage(void* d, unsigned long w, void* gc, void* im, int sx, int sy, int dx, int dy,
              unsigned int wd, unsigned int ht) {
  static int (*real)(void*, unsigned long, void*, void*, int, int, int, int, unsigned int,
                     unsigned int);
  if (!real) real = dlsym(RTLD_NEXT, "XPutImage");
  int r = real(d, w, gc, im, sx, sy, dx, dy, wd, ht);
  Stamp();
  return r;
}
EOF
cc -O2 -shared -fPIC -o "$out/swaptimes.so" "$out/swaptimes.c" -ldl
# window LABEL ARGS...: one run in a window; the swap times go to $out/LABEL.swaps, the
# peak resident memory to $out/LABEL.time, the time of exec to $out/LABEL.start.
window() {
  local label=$1
  shift
  xvfb-run -a -s "-screen 0 720x1280x24" taskset -c "$cores" env LP_NUM_THREADS=2 \
    SWAP_TIMES="$out/$label.swaps" LD_PRELOAD="$out/swaptimes.so" \
    /usr/bin/time -v -o "$out/$label.time" \
    sh -c 'date +%s.%N >"$0"; exec "$@"' "$out/$label.start" "$game" "$@" \
    >"$out/$label.log" 2>&1
}
# frames LABEL...: min / median / max over the runs of the median and p99 frame times.
frames() {
  python3 - "$out" "$@" <<'EOF'
import statistics, sys
out, labels = sys.argv[1], sys.argv[2:]
medians, p99s, rss = [], [], []
for label in labels:
    t = [float(x) for x in open(f"{out}/{label}.swaps")]
    d = sorted(1000 * (b - a) for a, b in zip(t[30:], t[31:]))  # past the first 30 frames
    medians.append(statistics.median(d))
    p99s.append(d[min(len(d) - 1, int(0.99 * len(d)))])
    for line in open(f"{out}/{label}.time"):
        if "Maximum resident set size" in line:
            rss.append(int(line.split(":")[1]) / 1024)
mmm = lambda v: f"{min(v):.2f} / {statistics.median(v):.2f} / {max(v):.2f}"
print(f"  frame ms median (min / median / max of {len(labels)} runs): {mmm(medians)}")
print(f"  frame ms p99: {mmm(p99s)};  peak RSS MB: {mmm(rss)}")
EOF
}
if want windowed; then
echo "== windowed under Xvfb (taskset -c $cores, LP_NUM_THREADS=2), 30 s of each level"
for level in 1 10; do
  for scale in default 1; do
    labels=()
    for i in $(seq "$runs"); do
      args=(--scene "Test Level" --autopilot --seconds 30 --store "currentlevel=$((level - 1))"
            --save "$out/w$level-$scale-$i.db")
      [ "$scale" = default ] || args+=(--render-scale "$scale")
      window "w$level-$scale-$i" "${args[@]}"
      labels+=("w$level-$scale-$i")
    done
    echo "level $level, render scale $scale:"
    frames "${labels[@]}"
  done
done
fi

# 3. Launch to the first menu frame in a window: from exec to the first buffer swap.
if want launch; then
echo "== launch to the first menu frame in a window (taskset -c $cores, LP_NUM_THREADS=2)"
labels=()
for i in $(seq 5); do
  window "launch$i" --frames 30 --save "$out/launch$i.db"
  labels+=("launch$i")
done
python3 - "$out" "${labels[@]}" <<'EOF'
import statistics, sys
out, labels = sys.argv[1], sys.argv[2:]
v = [float(open(f"{out}/{l}.swaps").readline()) - float(open(f"{out}/{l}.start").read())
     for l in labels]
print(f"  s: {' '.join(f'{x:.3f}' for x in v)} -> min / median / max "
      f"{min(v):.3f} / {statistics.median(v):.3f} / {max(v):.3f}")
EOF
fi

# 4. The whole-level render benchmark, offscreen at 720 x 1280 (scale 0: dynamic).
if want level_render_bench; then
echo "== level_render_bench (taskset -c $cores, LP_NUM_THREADS=2)"
for level in 1 10; do
  for scale in 0 1; do
    for i in $(seq "$runs"); do
      taskset -c "$cores" env LP_NUM_THREADS=2 "$level_render" \
        --level "$level" --scale "$scale" --seconds 30 2>/dev/null
    done
  done
done
fi
