#!/usr/bin/env bash
# Measures the release program: headless simulation speed and peak memory, rendered frame
# times (the render benchmark and a windowed level under Xvfb) and launch to the first menu
# frame. Build first: cmake --preset release && cmake --build --preset release
# Usage: bench/measure.sh [runs]   (runs of each headless/launch measurement; default 3 / 5)
set -euo pipefail
cd "$(dirname "$0")/.."
game=build/release/game/fallline
bench=build/release/bench/render_bench
runs=${1:-3}
out=$(mktemp -d /tmp/fallline-measure.XXXXXX)
echo "results in $out"

median() { python3 -c 'import sys,statistics as s; v=[float(x) for x in sys.argv[1:]]; print(f"{s.median(v):.4g}")' "$@"; }

echo "== machine"
echo "nproc: $(nproc)"
grep -m1 'model name' /proc/cpuinfo
dpkg-query -W -f='${Package} ${Version}\n' libgl1-mesa-dri 2>/dev/null || true

# 1. Headless, no rendering: simulated seconds per wall second, and peak resident memory.
# Once with the store file on disk, once on tmpfs: the store syncs each write to disk.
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

# 2a. The render benchmark: a synthetic level-like scene drawn offscreen, two cores.
echo "== render_bench (taskset -c 0,1, LP_NUM_THREADS=2)"
taskset -c 0,1 env LP_NUM_THREADS=2 "$bench" | tee "$out/render_bench.txt"

# 2b. A whole level in a window under Xvfb: every frame is rendered and presented. A shim
# timestamps each buffer swap, which gives every frame's time without touching the program.
cat >"$out/swaptimes.c" <<'EOF'
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
static FILE* out;
void SDL_GL_SwapWindow(void* window) {
  static void (*real)(void*);
  if (!real) real = (void (*)(void*))dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
  real(window);
  if (!out) out = fopen(getenv("SWAP_TIMES"), "w");
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  fprintf(out, "%lld.%09ld\n", (long long)t.tv_sec, t.tv_nsec);
}
EOF
cc -O2 -shared -fPIC -o "$out/swaptimes.so" "$out/swaptimes.c" -ldl
echo "== windowed under Xvfb (taskset -c 0,1, LP_NUM_THREADS=2)"
for level in 0 1; do
  store=()
  [ "$level" -gt 0 ] && store=(--store "currentlevel=$level")
  xvfb-run -a -s "-screen 0 1920x1920x24" taskset -c 0,1 env LP_NUM_THREADS=2 \
    SWAP_TIMES="$out/w$level.swaps" LD_PRELOAD="$out/swaptimes.so" \
    "$game" --scene "Test Level" --autopilot --seconds 40 "${store[@]}" \
    --report "$out/w$level.json" --save "$out/w$level.db" >"$out/w$level.log" 2>&1
  python3 - "$out/w$level.json" "$out/w$level.swaps" <<'EOF'
import json, sys, statistics
r = json.load(open(sys.argv[1]))
t = [float(x) for x in open(sys.argv[2])]
d = sorted(1000 * (b - a) for a, b in zip(t, t[1:]))
p99 = d[min(len(d) - 1, int(0.99 * len(d)))]
print(f"level {r['game']['levelIndex'] + 1}: frames {r['frames']}, realTime {r['realTime']:.2f} s,"
      f" {r['frames'] / r['realTime']:.1f} fps average; autopilot {r['autopilot']}")
print(f"  frame ms: median {statistics.median(d):.2f}, p99 {p99:.2f}, max {d[-1]:.2f}")
EOF
done
grep -h -i -E "renderer|llvmpipe|mesa" "$out"/w*.log | sort -u || true

# 3. Launch to the first rendered menu frame (drawn offscreen), median of 5. The whole run
# also encodes the PNG and tears down; a shim stamps the entry to the PNG writer, which is
# when the first frame has been drawn and read back.
cat >"$out/pngstamp.c" <<'EOF2'
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
int stbi_write_png(const char* file, int w, int h, int comp, const void* data, int stride) {
  struct timespec t;
  clock_gettime(CLOCK_REALTIME, &t);
  FILE* out = fopen(getenv("PNG_STAMP"), "w");
  fprintf(out, "%lld.%09ld\n", (long long)t.tv_sec, t.tv_nsec);
  fclose(out);
  int (*real)(const char*, int, int, int, const void*, int) =
      (int (*)(const char*, int, int, int, const void*, int))dlsym(RTLD_NEXT, "stbi_write_png");
  return real(file, w, h, comp, data, stride);
}
EOF2
cc -O2 -shared -fPIC -o "$out/pngstamp.so" "$out/pngstamp.c" -ldl
launch() {  # label, then a command prefix (may be empty)
  local label=$1 whole=() drawn=()
  shift
  for i in $(seq 5); do
    start=$(date +%s.%N)
    "$@" env PNG_STAMP="$out/stamp" LD_PRELOAD="$out/pngstamp.so" \
      "$game" --headless --frames 1 --screenshot "$out/first$i.png" --save "$out/f$label$i.db"
    end=$(date +%s.%N)
    whole+=("$(python3 -c "print($end - $start)")")
    drawn+=("$(python3 -c "print($(cat "$out/stamp") - $start)")")
  done
  echo "launch to first menu frame ($label), whole run s: ${whole[*]} -> median $(median "${whole[@]}")"
  echo "launch to first menu frame ($label), drawn+read back s: ${drawn[*]} -> median $(median "${drawn[@]}")"
}
launch all-cores
launch two-cores taskset -c 0,1 env LP_NUM_THREADS=2
