#!/usr/bin/env bash
# What each way of putting a lower-scale scene over a 720 x 1280 window costs on the GL
# driver at hand (bench/stretch_probe.c), under Xvfb on the cores of CORES, every variant
# once a round, alternating, so each round's figures come from the same minutes.
# Usage: [CORES=2,3] bench/stretch.sh [rounds]   (default 2)
set -euo pipefail
cd "$(dirname "$0")/.."
cores=${CORES:-0,1}
rounds=${1:-2}
out=$(mktemp -d /tmp/fallline-stretch.XXXXXX)
trap 'rm -rf "$out"' EXIT
cc -O2 -Wall -o "$out/stretch_probe" bench/stretch_probe.c $(pkg-config --cflags --libs sdl2 epoxy)
variants=(
  "MODE=empty"
  "MODE=direct"
  "MODE=none"
  "MODE=strip"
  "MODE=strip NEAREST=1"
  "MODE=strip FORMAT=rgba-bgra-data"
  "MODE=strip FORMAT=bgra ES=1"
  "MODE=strip FORMAT=bgra ES=1 DEPTH=0"
  "MODE=strip FORMAT=bgra ES=1 DEPTH=0 NEAREST=1 SCALE=1"
  "MODE=blit"
  "MODE=blit FORMAT=bgra ES=1 DEPTH=0 NEAREST=1 SCALE=1"
)
for round in $(seq "$rounds"); do
  echo "== round $round (taskset -c $cores, LP_NUM_THREADS=2)"
  for variant in "${variants[@]}"; do
    # shellcheck disable=SC2086  # each variant is a list of NAME=VALUE words
    xvfb-run -a -s "-screen 0 720x1280x24" taskset -c "$cores" \
      env LP_NUM_THREADS=2 $variant "$out/stretch_probe" 2>&1 | grep -v '^ALSA' || true
  done
done
