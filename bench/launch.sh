#!/usr/bin/env bash
# Launch and peak memory of the release program in a window under Xvfb, against an empty
# SDL GL window (bench/empty_window.c) on the same cores, and the same window drawing one
# triangle a frame (what the driver takes once it draws anything):
#   launch: exec to the first buffer swap (the empty window, and the game at its menu);
#   peak resident memory (/usr/bin/time -v): the empty window, the menu, levels 1 and 10.
# Build first: cmake --preset release && cmake --build --preset release
# The screen is 720 x 1280, so the game's window and the empty one have the same size.
# Usage: [CORES=0,1] [GAMES="build1 build2"] [SECONDS_OF_RIDE=20] bench/launch.sh [runs]
#   (default 5 runs of each launch, 3 of each level; several builds run alternately)
set -euo pipefail
cd "$(dirname "$0")/.."
read -r -a games <<<"${GAMES:-build/release/game/fallline}"
cores=${CORES:-0,1}
seconds=${SECONDS_OF_RIDE:-20}
runs=${1:-5}
out=$(mktemp -d /tmp/fallline-launch.XXXXXX)
echo "results in $out (cores $cores)"

cat >"$out/swaptimes.c" <<'SHIM'
// Timestamps each SDL_GL_SwapWindow. The program opens SDL itself and finds its functions
// with dlsym, so the shim hands out its own SwapWindow from dlsym (a program linked to SDL
// reaches it by name).
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
static FILE* out;
static void (*real_swap)(void*);
static void* (*real_dlsym)(void*, const char*);
static void stamp(void) {
  if (!out) out = fopen(getenv("SWAP_TIMES"), "w");
  struct timespec t;
  clock_gettime(CLOCK_REALTIME, &t);
  fprintf(out, "%lld.%09ld\n", (long long)t.tv_sec, t.tv_nsec);
  fflush(out);
}
static void find_dlsym(void) {
  if (real_dlsym) return;
  real_dlsym = (void* (*)(void*, const char*))dlvsym(RTLD_NEXT, "dlsym", "GLIBC_2.34");
  if (!real_dlsym)
    real_dlsym = (void* (*)(void*, const char*))dlvsym(RTLD_NEXT, "dlsym", "GLIBC_2.2.5");
}
void SDL_GL_SwapWindow(void* window) {
  find_dlsym();
  if (!real_swap) real_swap = (void (*)(void*))real_dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
  real_swap(window);
  stamp();
}
static void swap_through(void* window) {
  real_swap(window);
  stamp();
}
void* dlsym(void* handle, const char* name) {
  find_dlsym();
  void* found = real_dlsym(handle, name);
  if (found && strcmp(name, "SDL_GL_SwapWindow") == 0) {
    real_swap = (void (*)(void*))found;
    return (void*)swap_through;
  }
  return found;
}
SHIM
cc -O2 -shared -fPIC -o "$out/swaptimes.so" "$out/swaptimes.c" -ldl
cc -O2 -o "$out/empty_window" bench/empty_window.c $(pkg-config --cflags --libs sdl2)

# run LABEL PROGRAM ARGS...: one run in a window; swap times to LABEL.swaps, peak memory to
# LABEL.time, the time of exec to LABEL.start.
run() {
  local label=$1
  shift
  xvfb-run -a -s "-screen 0 720x1280x24" taskset -c "$cores" env LP_NUM_THREADS=2 \
    SWAP_TIMES="$out/$label.swaps" LD_PRELOAD="$out/swaptimes.so" \
    /usr/bin/time -v -o "$out/$label.time" \
    sh -c 'date +%s.%N >"$0"; exec "$@"' "$out/$label.start" "$@" \
    >"$out/$label.log" 2>&1
}
summary() {
  python3 - "$out" "$@" <<'PY'
import statistics, sys
out, name, labels = sys.argv[1], sys.argv[2], sys.argv[3:]
launch, rss = [], []
for l in labels:
    launch.append(float(open(f"{out}/{l}.swaps").readline()) - float(open(f"{out}/{l}.start").read()))
    for line in open(f"{out}/{l}.time"):
        if "Maximum resident set size" in line:
            rss.append(int(line.split(":")[1]) / 1024)
mmm = lambda v, f: f"{min(v):{f}} / {statistics.median(v):{f}} / {max(v):{f}}"
print(f"{name}: first frame s {mmm(launch, '.3f')} ({' '.join(f'{x:.3f}' for x in launch)});"
      f" peak RSS MB {mmm(rss, '.1f')}")
PY
}
# Alternating, so a change of load hits every program alike.
for i in $(seq "$runs"); do
  run "empty$i" "$out/empty_window"
  run "triangle$i" "$out/empty_window" triangle
  for g in "${!games[@]}"; do
    run "menu$g-$i" "${games[$g]}" --frames 30 --save "$out/menu$g-$i.db"
  done
done
for level in 1 10; do
  for i in $(seq 3); do
    for g in "${!games[@]}"; do
      run "level$level-$g-$i" "${games[$g]}" --scene "Test Level" --autopilot \
        --seconds "$seconds" --store "currentlevel=$((level - 1))" --save "$out/l$level-$g-$i.db"
    done
  done
done
summary "empty window" $(for i in $(seq "$runs"); do echo "empty$i"; done)
summary "empty window, a triangle a frame" $(for i in $(seq "$runs"); do echo "triangle$i"; done)
for g in "${!games[@]}"; do
  echo "${games[$g]}:"
  summary "  menu" $(for i in $(seq "$runs"); do echo "menu$g-$i"; done)
  for level in 1 10; do
    summary "  level $level, $seconds s" $(for i in $(seq 3); do echo "level$level-$g-$i"; done)
  done
done
