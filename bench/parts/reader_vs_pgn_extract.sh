#!/usr/bin/env bash
# Reading a bench collection and replaying every game to its end, side by side with
# pgn-extract -r, which reads the same file and checks every move. Target: KORVA in at most a
# tenth of pgn-extract's time. Each side is run RUNS times (7 by default), by turns, and its
# best time counts.
# BUILD names the benchmark build (build-bench by default).
set -euo pipefail
cd "$(dirname "$0")/../.."
ROOT=$(pwd)
BUILD=${BUILD:-build-bench}
FILE="$ROOT/../shared/corpus/bench/Bench01.txt"
PGN_EXTRACT=/usr/games/pgn-extract
RUNS=${RUNS:-7}

if [ ! -x "$PGN_EXTRACT" ]; then
  bash scripts/install-deps.sh pgn-extract
fi
if [ ! -f "$FILE" ]; then
  echo "$FILE is not here; nothing to compare." >&2
  exit 1
fi
if [ ! -x "$BUILD/bench/reader_bench" ]; then
  echo "$BUILD/bench/reader_bench is not built." >&2
  exit 1
fi

# The two sides take turns, so that both meet the same conditions of the machine; the best
# time of each counts (milliseconds). A KORVA turn is one run of the read-and-replay
# benchmark (as many rounds as fill 0.2 s, their mean).
korva_ms=""
pgn_ms=""
for _ in $(seq $RUNS); do
  ms=$("$BUILD/bench/reader_bench" --benchmark_filter='^BM_ReadAndReplay$' \
    --benchmark_min_time=0.2 --benchmark_format=csv 2>/dev/null |
    awk -F, '$1 == "\"BM_ReadAndReplay\"" { print $3 }')
  if [ -z "$ms" ]; then
    echo "The read-and-replay benchmark gave no time." >&2
    exit 1
  fi
  if [ -z "$korva_ms" ] || awk -v a="$ms" -v b="$korva_ms" 'BEGIN { exit !(a < b) }'; then
    korva_ms=$ms
  fi
  start=$(date +%s%N)
  "$PGN_EXTRACT" -r "$FILE" >/dev/null 2>&1 || true
  end=$(date +%s%N)
  ms=$(( (end - start) / 1000000 ))
  if [ -z "$pgn_ms" ] || [ "$ms" -lt "$pgn_ms" ]; then pgn_ms=$ms; fi
done

awk -v k="$korva_ms" -v p="$pgn_ms" -v f="$(basename "$FILE")" 'BEGIN {
  ratio = k / p
  printf "%s, read and every game replayed to its end:\n", f
  printf "  KORVA reader + ApplyMoveToken  %9.1f ms\n", k
  printf "  pgn-extract -r                 %9.1f ms\n", p
  printf "  ratio %.3f (target at most 0.100): %s\n", ratio, (ratio <= 0.1 ? "met" : "NOT met")
}'
