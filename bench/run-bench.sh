#!/usr/bin/env bash
# make bench: builds the benchmark programs and runs them, then the end-to-end comparisons
# over the bench corpus (../shared/corpus/bench), which only this script reads.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
BUILD=${BENCH_BUILD:-build-bench}
bash scripts/install-deps.sh libbenchmark-dev
cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DKORVA_BENCH=ON -DKORVA_TESTS=OFF >/dev/null
cmake --build "$BUILD" -j "$(nproc 2>/dev/null || echo 2)"

if [ ! -d "$ROOT/../shared/corpus/bench" ]; then
  echo "The bench corpus ../shared/corpus/bench is not here; nothing to measure." >&2
  exit 1
fi

for program in "$BUILD"/bench/*_bench; do
  [ -x "$program" ] || continue
  echo "== $(basename "$program")"
  "$program" --benchmark_min_time=0.2
done

# The generated games, made once for all the parts that use them (generated_games in
# bench/bench_env.sh) and removed at the end.
GAMES_DIR=$(mktemp -d)
export GAMES_DIR
trap 'rm -rf "$GAMES_DIR"' EXIT
for script in bench/parts/*.sh; do
  [ -f "$script" ] || continue
  echo "== $(basename "$script" .sh)"
  BUILD="$BUILD" bash "$script"
done
