#!/usr/bin/env bash
# Generated games in the form of a server's export (bench/generator/), side by side in one
# run: GEN_GAMES games (1,000,000 by default) as one plain file and as one zstd stream of the
# same games. KORVA from the command line on both (the Najdorf as its key line, every game
# read), beside `cat FILE | wc -c`, `zstd -dc -T1 FILE.zst > /dev/null` and `pgn-extract -x`
# finding the same line in the same file; then the same KORVA run filtered to the player with
# the most games, and its time against the unfiltered run. Wall times are the median of RUNS
# runs (3 by default) after a warm-up, the commands taking turns; pgn-extract, the slowest by
# far, runs once. Peak memory of the plain run from /usr/bin/time. The games are made once for
# all the parts (generated_games in bench_env.sh); the rest lives in a temporary folder,
# removed at the end.
# BUILD names the benchmark build (build-bench by default).
set -euo pipefail
source "$(dirname "$0")/../bench_env.sh"
RUNS=${RUNS:-3}
GAMES=${GEN_GAMES:-1000000}
bash scripts/install-deps.sh pgn-extract time zstd >/dev/null

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
GAMES_FILE=$(generated_games "$GAMES" pgn)
GAMES_ZST=$(generated_games "$GAMES" zst)
najdorf_key "$WORK/Key.txt"
sed -e 's/[[:space:]]*\*[[:space:]]*$//' "$WORK/Key.txt" >"$WORK/key.var"
PLAYER=$("$GENERATOR" --print-player 0)
PLAYER_GAMES=$(grep -c -e "^\[White \"$PLAYER\"\]" -e "^\[Black \"$PLAYER\"\]" "$GAMES_FILE" || true)

korva_run() {  # file [option...]
  local file=$1
  shift
  "$KORVA" -q -k "$WORK/Key.txt" -t "$WORK/tabbed.txt" -l "$WORK/line.txt" "$@" "$file" \
    2>"$WORK/errors.txt" || { echo "korva failed:" >&2; tail -5 "$WORK/errors.txt" >&2; exit 1; }
}

echo "$(cores_line); $GAMES generated games, $(du -m "$GAMES_FILE" | cut -f1) MiB plain," \
  "$(du -m "$GAMES_ZST" | cut -f1) MiB as zstd; median of $RUNS runs"
read -r t_cat t_zstd t_plain t_zst t_player < <(medians \
  "cat '$GAMES_FILE' | wc -c >/dev/null" \
  "zstd -dc -T1 '$GAMES_ZST' >/dev/null" \
  "korva_run '$GAMES_FILE'" \
  "korva_run '$GAMES_ZST'" \
  "korva_run '$GAMES_FILE' --player '$PLAYER'")
start=$(now_us)
(cd "$WORK" && "$PGN_EXTRACT" -s --quiet -xkey.var -o /dev/null "$GAMES_FILE")
t_pgn=$(awk -v d=$(($(now_us) - start)) 'BEGIN { printf "%.4f", d / 1e6 }')
kib=$(peak_kib "$KORVA" -q -k "$WORK/Key.txt" -l "$WORK/line.txt" "$GAMES_FILE")
peak=$(mib "$kib")

printf '  %-44s %9s s\n' "cat FILE | wc -c" "$t_cat" "zstd -dc -T1 FILE.zst > /dev/null" "$t_zstd" \
  "pgn-extract -x (once)" "$t_pgn"
printf '  %-44s %9s s  %s x cat (bound 1.0: %s), %s x pgn-extract (bound 0.03: %s), peak %s MiB (bound 1024: %s)\n' \
  "korva, plain" "$t_plain" "$(ratio "$t_plain" "$t_cat")" "$(verdict "$(ratio "$t_plain" "$t_cat")" 1.0)" \
  "$(ratio "$t_plain" "$t_pgn")" "$(verdict "$(ratio "$t_plain" "$t_pgn")" 0.03)" "$peak" "$(verdict "$peak" 1024)"
printf '  %-44s %9s s  %s x zstd -dc -T1 (bound 1.2: %s)\n' "korva, zstd" "$t_zst" \
  "$(ratio "$t_zst" "$t_zstd")" "$(verdict "$(ratio "$t_zst" "$t_zstd")" 1.2)"
printf '  %-44s %9s s  %s x the unfiltered run (bound 1.0: %s)\n' \
  "korva --player $PLAYER ($PLAYER_GAMES games)" "$t_player" "$(ratio "$t_player" "$t_plain")" \
  "$(verdict "$(ratio "$t_player" "$t_plain")" 1.0)"
