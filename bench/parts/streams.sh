#!/usr/bin/env bash
# Game files read as streams, side by side in one run, each figure against its bound:
#  (a) the whole run on the ten bench collections (Key1-short, both reports, Black's
#      perspective), beside pgn-extract -x finding the same line in the same files and beside
#      cat of the same files: one bound is against cat through a pipe to a reader that looks
#      at every byte (cat | wc -l), as KORVA looks at each, another against cat through a
#      pipe to wc -c, which only counts them; cat to /dev/null, which only reads them, is
#      shown too;
#  (b) a collection of more than 1 GiB made from the bench collections as the one search
#      file, beside a file of its first 8000 games: run time and peak memory; a gzip stream
#      of 2 GiB of one line without a line end: peak memory; and ten compressed collections
#      of more than 1 GiB each (one file, zstd and gzip, named in all ten slots): peak memory
#      with every file decoded ahead;
#  (c) the ten collections compressed with zstd and with gzip (each tool's default level),
#      beside the plain run.
# Everything made for it lives in a temporary folder, removed at the end. Wall times are the
# median of RUNS runs (11 by default) after a warm-up; the runs of the sides compared take
# turns.
# BUILD names the benchmark build (build-bench by default).
set -euo pipefail
source "$(dirname "$0")/../bench_env.sh"
RUNS=${RUNS:-11}

bash scripts/install-deps.sh pgn-extract time zstd gzip >/dev/null

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
printf '\n%.0s' {1..40} >"$WORK/enter.txt"  # Enter at the menu, at each notice, at " Done... "

# A run directory: the Line Key file and KORVA.Ini for the search files given.
prepare() {  # dir file...
  local dir=$1
  shift
  mkdir -p "$dir"
  cp "$CORPUS/keys/Key1-short.txt" "$dir/Key.txt"
  (cd "$dir" && "$MAKE_INI" Key.txt 3 1 "$@")
}
korva_once() {  # dir
  (cd "$1" && "$KORVA" <"$WORK/enter.txt" >console.txt 2>/dev/null) || true
  grep -q " Done\.\.\. " "$1/console.txt" || {
    echo "run in $1 did not finish:" >&2
    tail -5 "$1/console.txt" >&2
    exit 1
  }
}
peak_mib() {  # dir
  (cd "$1" && /usr/bin/time -f "%M" -o "$WORK/peak.txt" "$KORVA" <"$WORK/enter.txt" >/dev/null 2>&1) || true
  tail -n 1 "$WORK/peak.txt" | awk '{printf "%.1f", $1/1024}'
}
cat_once() { cat "$@" >/dev/null; }
pgn_extract_once() {  # dir
  (cd "$1" && "$PGN_EXTRACT" -s --quiet -xkey.var -o /dev/null "${FILES[@]}")
}

echo "$(cores_line); median of $RUNS runs"

# (a) The ten bench collections as they are.
PLAIN="$WORK/plain"
prepare "$PLAIN" "${FILES[@]}"
for f in "${FILES[@]}"; do ln -s "$CORPUS/$f" "$PLAIN/$f"; done
sed -e 's/[[:space:]]*\*[[:space:]]*$//' "$CORPUS/keys/Key1-short.txt" | tr -d '\r' >"$PLAIN/key.var"
read -r korva_s pe_s cat_s pipe_s count_s <<<"$(cd "$PLAIN" && medians "korva_once '$PLAIN'" \
  "pgn_extract_once '$PLAIN'" "cat_once ${FILES[*]}" "cat ${FILES[*]} | wc -l >/dev/null" \
  "cat ${FILES[*]} | wc -c >/dev/null")"
echo
echo "(a) whole run on the ten bench files (31 MB, 40000 games read, 8000 indexed):"
printf '  korva                          %8.3f s, peak %s MiB\n' "$korva_s" "$(peak_mib "$PLAIN")"
printf '  pgn-extract -x                 %8.3f s  ratio %s (bound 0.100: %s)\n' "$pe_s" \
  "$(ratio "$korva_s" "$pe_s")" "$(verdict "$(ratio "$korva_s" "$pe_s")" 0.100)"
# cat of the same files beside it twice: through a pipe to a program that looks at every byte
# (as KORVA looks at each), the figure the bound is for; and to /dev/null, the bytes only read.
printf '  cat of them through a pipe     %8.3f s  ratio %s (bound 2.0: %s)  [cat files | wc -l]\n' \
  "$pipe_s" "$(ratio "$korva_s" "$pipe_s")" "$(verdict "$(ratio "$korva_s" "$pipe_s")" 2.0)"
printf '  cat of them to /dev/null       %8.3f s  ratio %s (no bound)     [cat files > /dev/null]\n' \
  "$cat_s" "$(ratio "$korva_s" "$cat_s")"
printf '  cat of them, bytes counted     %8.3f s  ratio %s (bound 1.0: %s)  [cat files | wc -c]\n' \
  "$count_s" "$(ratio "$korva_s" "$count_s")" "$(verdict "$(ratio "$korva_s" "$count_s")" 1.0)"

# The ten collections compressed, for (b) and (c).
ZSTD="$WORK/zstd"
GZIP="$WORK/gzip"
zfiles=()
gfiles=()
for f in "${FILES[@]}"; do zfiles+=("$f.zst"); gfiles+=("$f.gz"); done
prepare "$ZSTD" "${zfiles[@]}"
prepare "$GZIP" "${gfiles[@]}"
for f in "${FILES[@]}"; do
  zstd -q -c "$CORPUS/$f" >"$ZSTD/$f.zst"
  gzip -c "$CORPUS/$f" >"$GZIP/$f.gz"
done

# (b) A collection of more than 1 GiB, and a file of its first 8000 games (two bench files).
BIG="$WORK/big"
FIRST="$WORK/first8000"
prepare "$BIG" Big.txt
prepare "$FIRST" First.txt
while [ "$(stat -c %s "$BIG/Big.txt" 2>/dev/null || echo 0)" -lt $((1 << 30)) ]; do
  for f in "${FILES[@]}"; do cat "$CORPUS/$f" >>"$BIG/Big.txt"; done
done
cat "$CORPUS/Bench01.txt" "$CORPUS/Bench02.txt" >"$FIRST/First.txt"
read -r big_s first_s <<<"$(medians "korva_once '$BIG'" "korva_once '$FIRST'")"
big_peak=$(peak_mib "$BIG")
echo
echo "(b) one search file of $(($(stat -c %s "$BIG/Big.txt") / 1048576)) MiB (4000 games read):"
printf '  korva                          %8.3f s, peak %s MiB (bound 64: %s)\n' "$big_s" "$big_peak" \
  "$(verdict "$big_peak" 64)"
printf '  file of its first 8000 games   %8.3f s  ratio %s (bound 1.5: %s)\n' "$first_s" \
  "$(ratio "$big_s" "$first_s")" "$(verdict "$(ratio "$big_s" "$first_s")" 1.5)"
rm -f "$BIG/Big.txt"
LINE="$WORK/line"
prepare "$LINE" Line.gz
head -c $((64 << 20)) /dev/zero | tr '\0' 'x' | gzip -1 >"$WORK/part.gz"
for _ in $(seq 32); do cat "$WORK/part.gz"; done >"$LINE/Line.gz"
(cd "$LINE" && /usr/bin/time -f "%M %e" -o "$WORK/peak.txt" "$KORVA" <"$WORK/enter.txt" >console.txt 2>&1) || true
# The last line: time writes a line of its own first when the run ends with exit code 1.
read -r line_kib line_s < <(tail -n 1 "$WORK/peak.txt")
line_peak=$(awk -v k="$line_kib" 'BEGIN {printf "%.1f", k/1024}')
grep -q "Too much game text preceding terminator" "$LINE/console.txt" ||
  { echo "the run on the one line did not end with the reader's notice" >&2; exit 1; }
printf '  gzip of 2 GiB on one line      %8.3f s, peak %s MiB (bound 64: %s)\n' "$line_s" \
  "$line_peak" "$(verdict "$line_peak" 64)"
# Ten compressed collections of more than 1 GiB: the compressed bench files one after another
# (several streams are one text) until the text passes 1 GiB, one file named in all ten slots.
rm -f "$LINE/Line.gz" "$WORK/part.gz"
bench_bytes=$(cat "${FILES[@]/#/$CORPUS/}" | wc -c)
repeats=$(((1 << 30) / bench_bytes + 1))
for form in zst gz; do
  TEN="$WORK/ten-$form"
  names=()
  for n in 0 1 2 3 4 5 6 7 8 9; do names+=("Big$n.$form"); done
  prepare "$TEN" "${names[@]}"
  src="$ZSTD"
  [ "$form" = gz ] && src="$GZIP"
  for _ in $(seq "$repeats"); do
    for f in "${FILES[@]}"; do cat "$src/$f.$form"; done
  done >"$TEN/Big.$form"
  for n in "${names[@]}"; do ln -s "Big.$form" "$TEN/$n"; done
  (cd "$TEN" && /usr/bin/time -f "%M %e" -o "$WORK/peak.txt" "$KORVA" <"$WORK/enter.txt" >console.txt 2>&1) || true
  read -r ten_kib ten_s < <(tail -n 1 "$WORK/peak.txt")
  ten_peak=$(awk -v k="$ten_kib" 'BEGIN {printf "%.1f", k/1024}')
  grep -q " Done\.\.\. " "$TEN/console.txt" || { echo "the run on ten $form files did not finish" >&2; exit 1; }
  printf '  ten %-4s files of %d MiB     %8.3f s, peak %s MiB (bound 64: %s)  [%d MiB each compressed]\n' \
    "$form" "$((repeats * bench_bytes / 1048576))" "$ten_s" "$ten_peak" "$(verdict "$ten_peak" 64)" \
    "$(($(stat -c %s "$TEN/Big.$form") / 1048576))"
  rm -rf "$TEN"
done

# (c) The ten collections compressed.
read -r plain_s zstd_s gzip_s <<<"$(medians "korva_once '$PLAIN'" "korva_once '$ZSTD'" "korva_once '$GZIP'")"
for dir in "$ZSTD" "$GZIP"; do
  cmp -s "$PLAIN/LineRpt1.txt" "$dir/LineRpt1.txt" && cmp -s "$PLAIN/LineRpt2.txt" "$dir/LineRpt2.txt" ||
    { echo "the reports of $dir differ from the plain run's" >&2; exit 1; }
done
echo
echo "(c) the ten files compressed ($(du -cb "$ZSTD"/*.zst | tail -1 | cut -f1) bytes zstd, $(du -cb "$GZIP"/*.gz | tail -1 | cut -f1) bytes gzip), the same reports:"
printf '  plain                          %8.3f s\n' "$plain_s"
printf '  zstd                           %8.3f s  ratio %s (bound 1.3: %s)\n' "$zstd_s" \
  "$(ratio "$zstd_s" "$plain_s")" "$(verdict "$(ratio "$zstd_s" "$plain_s")" 1.3)"
printf '  gzip                           %8.3f s  ratio %s (bound 2.0: %s)\n' "$gzip_s" \
  "$(ratio "$gzip_s" "$plain_s")" "$(verdict "$(ratio "$gzip_s" "$plain_s")" 2.0)"
