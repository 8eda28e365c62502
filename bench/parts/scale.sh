#!/usr/bin/env bash
# How KORVA's cost grows with the games and the threads, side by side in one run, on generated
# games (bench/generator/): the Najdorf as the key line, the Line report only, every game read.
#  (a) BIG_GAMES games (10,000,000 by default) as one zstd stream, on every core, beside
#      `zstd -dc -T1 FILE > /dev/null` (a single stream decodes on one core: bound 1.2), and
#      the run's peak memory (bound 4 GiB);
#  (b) time and peak memory at SMALL_GAMES and GEN_GAMES games plain and at the BIG_GAMES of
#      (a) (10^5, 10^6 and 10^7 by default), and the straight line fitted through the three:
#      seconds and bytes a game;
#  (c) time against the threads on the GEN_GAMES plain games: -j 1, 2, 4, 8 and the
#      machine's cores.
# Wall times are the median of RUNS runs (3 by default) after a warm-up, the commands of each
# figure taking turns; peak memory from /usr/bin/time. The games are made once for all the
# parts (generated_games in bench_env.sh); the rest lives in a temporary folder, removed at
# the end.
# BUILD names the benchmark build (build-bench by default).
set -euo pipefail
source "$(dirname "$0")/../bench_env.sh"
RUNS=${RUNS:-3}
GAMES=${GEN_GAMES:-1000000}
BIG=${BIG_GAMES:-10000000}
SMALL=${SMALL_GAMES:-$((GAMES / 10))}
bash scripts/install-deps.sh time zstd >/dev/null

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
najdorf_key "$WORK/Key.txt"
SMALL_FILE=$(generated_games "$SMALL" pgn)
GAMES_FILE=$(generated_games "$GAMES" pgn)
BIG_ZST=$(generated_games "$BIG" zst)

korva_run() {  # file [option...]
  local file=$1
  shift
  "$KORVA" -q -k "$WORK/Key.txt" -l "$WORK/line.txt" "$@" "$file" 2>"$WORK/errors.txt" ||
    { echo "korva failed:" >&2; tail -5 "$WORK/errors.txt" >&2; exit 1; }
}
korva_peak() { peak_kib "$KORVA" -q -k "$WORK/Key.txt" -l "$WORK/line.txt" "$1"; }  # file

echo "$(cores_line); median of $RUNS runs"

# (a) The big zstd stream.
read -r t_zstd t_big < <(medians "zstd -dc -T1 '$BIG_ZST' >/dev/null" "korva_run '$BIG_ZST'")
big_kib=$(korva_peak "$BIG_ZST")
big_ratio=$(ratio "$t_big" "$t_zstd")
echo
echo "(a) $BIG generated games as one zstd stream ($(du -m "$BIG_ZST" | cut -f1) MiB):"
printf '  %-32s %9s s\n' "zstd -dc -T1 FILE > /dev/null" "$t_zstd"
printf '  %-32s %9s s  %s x zstd -dc -T1 (bound 1.2: %s), peak %s MiB (bound 4096: %s)\n' \
  "korva -j $(nproc)" "$t_big" "$big_ratio" "$(verdict "$big_ratio" 1.2)" "$(mib "$big_kib")" \
  "$(verdict "$(mib "$big_kib")" 4096)"

# (b) The cost against the games: the two plain files here, the zstd stream from (a).
read -r t_small t_games < <(medians "korva_run '$SMALL_FILE'" "korva_run '$GAMES_FILE'")
small_kib=$(korva_peak "$SMALL_FILE")
games_kib=$(korva_peak "$GAMES_FILE")
echo
echo "(b) the cost against the games (-j $(nproc)):"
printf '  %10s %-6s %9s %10s %14s %14s\n' games file s "peak MiB" "us a game" "peak B a game"
printf '%s %s %s %s\n' "$SMALL" plain "$t_small" "$small_kib" "$GAMES" plain "$t_games" "$games_kib" \
  "$BIG" zstd "$t_big" "$big_kib" >"$WORK/growth.txt"
awk '{ printf "  %10d %-6s %9.3f %10.1f %14.3f %14.0f\n", $1, $2, $3, $4 / 1024, $3 / $1 * 1e6, $4 * 1024 / $1 }' \
  "$WORK/growth.txt"
# Least squares through the three: cost = base + slope x games.
awk '{ n++; x += $1; xx += $1 * $1; t += $3; xt += $1 * $3; m += $4 * 1024; xm += $1 * $4 * 1024 }
  END {
    d = n * xx - x * x
    st = (n * xt - x * t) / d; bt = (t - st * x) / n
    sm = (n * xm - x * m) / d; bm = (m - sm * x) / n
    printf "  fit: time %.3f s + %.3f us a game; peak %.1f MiB + %.0f bytes a game\n", bt, st * 1e6, bm / 1048576, sm
  }' "$WORK/growth.txt"

# (c) The cost against the threads.
JOBS=()
while read -r j; do JOBS+=("$j"); done < <(printf '%s\n' 1 2 4 8 "$(nproc)" | sort -nu)
commands=()
for j in "${JOBS[@]}"; do commands+=("korva_run '$GAMES_FILE' -j $j"); done
read -r -a times < <(medians "${commands[@]}")
echo
echo "(c) the cost against the threads ($GAMES plain games):"
printf '  %4s %9s %9s\n' "-j" s "speed-up"
for i in "${!JOBS[@]}"; do
  printf '  %4s %9s %9s\n' "${JOBS[$i]}" "${times[$i]}" "$(ratio "${times[0]}" "${times[$i]}")"
done
