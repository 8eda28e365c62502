#!/usr/bin/env bash
# End-to-end run of korva over the ten bench collections (4000 games each, so the table fills
# at 8000 and the notice repeats) for each Line Key file of the bench corpus: wall time
# (median of several runs after a warm-up), peak memory, time per phase, and pgn-extract
# finding the same key line by position in the same files, side by side. Then the run time
# for 1, 2, 5 and 10 files.
#
# BUILD is the bench build directory (the binary is $BUILD/korva); RUN_BENCH_RUNS sets the
# number of timed runs (default 5).
set -euo pipefail
source "$(dirname "$0")/../bench_env.sh"
RUNS=${RUN_BENCH_RUNS:-5}
# Black's perspective, as the figures in README were measured (every key line's run reaches
# " Done... " with it; with both, Key5-long's departures need more than the 61 summary lines).
PERSPECTIVE=${RUN_BENCH_PERSPECTIVE:-1}

bash scripts/install-deps.sh pgn-extract time >/dev/null

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

# A run directory: the collections linked in under their short names, the key line, KORVA.Ini.
prepare() {  # dir key files...
  local dir=$1 key=$2
  shift 2
  mkdir -p "$dir"
  for f in "${FILES[@]}"; do ln -sf "$CORPUS/$f" "$dir/$f"; done
  cp "$key" "$dir/Key.txt"
  (cd "$dir" && "$MAKE_INI" Key.txt 3 "$PERSPECTIVE" "$@")
}

# One run of korva in dir: Enter at the settings menu, at each file's 4000-game notice and at
# " Done... ". Fails unless the run got to " Done... ".
korva_once() {  # dir
  (cd "$1" && yes '' | head -n 40 | "$KORVA" >console.txt 2>phases.txt) || true
  grep -q " Done\.\.\. " "$1/console.txt" || { echo "run in $1 did not finish:" >&2; tail -5 "$1/console.txt" >&2; exit 1; }
}

median() { echo "${1%/*}"; }

peak_mib() {  # dir
  (cd "$1" && yes '' | head -n 40 | /usr/bin/time -f "%M" -o peak.txt "$KORVA" >/dev/null 2>&1) || true
  awk '{printf "%.1f", $1/1024}' "$1/peak.txt"
}

pgn_extract_once() {  # dir
  (cd "$1" && "$PGN_EXTRACT" -s --quiet -xkey.var -o /dev/null "${FILES[@]}")
}

echo "Wall times: median/fastest of $RUNS runs in seconds; ratio of the medians. Matched: games"
echo "korva matched at any halfmove of the line / games pgn-extract reports reaching its end."
printf '%-26s %12s %9s %14s %7s %10s %10s\n' "key line" "korva s" "peak MiB" "pgn-extract s" "ratio" "korva" "pgn-extract"
for key in "$CORPUS"/keys/*.txt; do
  name=$(basename "$key" .txt)
  dir="$WORK/$name"
  prepare "$dir" "$key" "${FILES[@]}"
  # The key line's moves without the result token, as pgn-extract's variations file.
  sed -e 's/[[:space:]]*\*[[:space:]]*$//' "$key" | tr -d '\r' >"$dir/key.var"

  korva_s=$(median_of korva_once "$dir")
  peak=$(peak_mib "$dir")
  (cd "$dir" && yes '' | head -n 40 | KORVA_PHASE_TIMES=1 "$KORVA" >/dev/null 2>phases.txt) || true
  pe_s=$(median_of pgn_extract_once "$dir")
  matched_pe=$(cd "$dir" && "$PGN_EXTRACT" -s --quiet -xkey.var "${FILES[@]}" 2>/dev/null | grep -c '^\[Event ' || true)
  # The games accounted to the Line report's variations: every game that matched.
  matched=$(sed -n 's/^[ 0-9][0-9] *{\([0-9]*\)[*/].*/\1/p' "$dir/LineRpt1.txt" | awk '{s += $1} END {print s + 0}')
  ratio=$(awk -v a="$(median "$korva_s")" -v b="$(median "$pe_s")" 'BEGIN {printf "%.3f", a / b}')
  printf '%-26s %12s %9s %14s %7s %10s %10s\n' "$name" "$korva_s" "$peak" "$pe_s" "$ratio" \
    "$matched" "$matched_pe"
  sed -e 's/^/    /' "$dir/phases.txt"
done

echo
echo "korva run time by number of files (Key1-short):"
for count in 1 2 5 10; do
  dir="$WORK/files$count"
  prepare "$dir" "$CORPUS/keys/Key1-short.txt" "${FILES[@]:0:$count}"
  printf '  %2d files: %s s\n' "$count" "$(median_of korva_once "$dir")"
done
