#!/usr/bin/env bash
# One thread against the build before the run was spread over the cores (revision BASE_REV,
# 0fca84f by default), side by side in one run. That build has no command line and keeps the
# dialogue's limits (4000 games a file, 8000 in all), so both are given the same settings:
# the old build runs its dialogue (Enter at every question), this one the command line
# `-j 1 --ini KORVA.Ini --limits classic --strict -q`; the Najdorf as the key line, both
# reports, Black's perspective. On
#  - GEN_GAMES generated games (1,000,000 by default) in ten files of a tenth each, the whole
#    collection as the old build can be given it (the table fills at 8000 games, with 4000 of
#    each of the first two files; the files after it are read for their notices);
#  - the 8000 games both index: two files of 4000 generated games.
# Bound: at most 1.0 times the old build's time for each. Whether both wrote the same reports
# is shown beside it (the stop summary now tells positions apart by their boards, so they may
# differ where two positions shared a key). Wall times are the median of RUNS runs (3 by
# default) after a warm-up, the two taking turns. The old build (cmake Release, its korva and
# korva_make_ini) is made from `git archive` of the revision once and kept in
# build-bench-base/REVISION; without git or the revision, or when it does not build, the
# figure is skipped with a line saying so.
# BUILD names the benchmark build (build-bench by default).
set -euo pipefail
source "$(dirname "$0")/../bench_env.sh"
RUNS=${RUNS:-3}
GAMES=${GEN_GAMES:-1000000}
BASE_REV=${BASE_REV:-0fca84f}

echo "$(cores_line); median of $RUNS runs"
if ! command -v git >/dev/null || ! revision=$(git -C "$ROOT" rev-parse --verify -q "$BASE_REV^{commit}"); then
  echo "skipped: the revision $BASE_REV (the build before the run on every core) is not available here"
  exit 0
fi
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

BASE="$ROOT/build-bench-base/$revision"
OLD_KORVA="$BASE/korva"
OLD_MAKE_INI="$BASE/korva_make_ini"
if [ ! -x "$OLD_KORVA" ] || [ ! -x "$OLD_MAKE_INI" ]; then
  echo "building revision ${revision:0:7} into build-bench-base/ (once)"
  mkdir -p "$WORK/base"
  git -C "$ROOT" archive "$revision" | tar -x -C "$WORK/base"
  { cmake -S "$WORK/base" -B "$WORK/base-build" -DCMAKE_BUILD_TYPE=Release -DKORVA_BENCH=ON \
    -DKORVA_TESTS=OFF && cmake --build "$WORK/base-build" -j 4 --target korva korva_make_ini; } \
    >"$WORK/base-build.log" 2>&1 || {
    echo "skipped: the build of revision ${revision:0:7} failed; the end of its log:"
    tail -20 "$WORK/base-build.log"
    exit 0
  }
  mkdir -p "$BASE"
  cp "$WORK/base-build/korva" "$WORK/base-build/bench/korva_make_ini" "$BASE/"
fi
printf '\n%.0s' {1..40} >"$WORK/enter.txt"  # Enter at the menu, at each notice, at " Done... "

# Two run directories on the same files, one for each build, with its own KORVA.Ini.
prepare() {  # name file...
  local build dir file maker names
  for build in old new; do
    dir="$WORK/$1-$build"
    mkdir -p "$dir"
    najdorf_key "$dir/Key.txt"
    names=()
    for file in "${@:2}"; do
      ln -s "$file" "$dir/$(basename "$file")"
      names+=("$(basename "$file")")
    done
    maker=$MAKE_INI
    [ "$build" = old ] && maker=$OLD_MAKE_INI
    (cd "$dir" && "$maker" Key.txt 3 1 "${names[@]}")
  done
}
old_once() {  # dir
  (cd "$1" && "$OLD_KORVA" <"$WORK/enter.txt" >console.txt 2>&1) || true
  grep -q " Done\.\.\. " "$1/console.txt" ||
    { echo "the old build's run in $1 did not finish:" >&2; tail -5 "$1/console.txt" >&2; exit 1; }
}
new_once() {  # dir
  (cd "$1" && "$KORVA" -j 1 --ini KORVA.Ini --limits classic --strict -q </dev/null >/dev/null 2>errors.txt) ||
    { echo "the run in $1 failed:" >&2; tail -5 "$1/errors.txt" >&2; exit 1; }
}
compare() {  # name label
  local t_old t_new report same="the same"
  read -r t_old t_new < <(medians "old_once '$WORK/$1-old'" "new_once '$WORK/$1-new'")
  for report in LineRpt1.txt LineRpt2.txt; do
    cmp -s "$WORK/$1-old/$report" "$WORK/$1-new/$report" || same=DIFFERENT
  done
  printf '  %-40s old %8s s, -j 1 %8s s  ratio %s (bound 1.0: %s), reports %s\n' "$2" "$t_old" \
    "$t_new" "$(ratio "$t_new" "$t_old")" "$(verdict "$(ratio "$t_new" "$t_old")" 1.0)" "$same"
}

tenths=()
for k in 0 1 2 3 4 5 6 7 8 9; do tenths+=("$(generated_games $((GAMES / 10)) pgn $((k * GAMES / 10)))"); done
prepare tenths "${tenths[@]}"
first=$(generated_games 4000 pgn)
second=$(generated_games 4000 pgn 4000)
prepare first8000 "$first" "$second"
echo "-j 1 against revision ${revision:0:7} (its dialogue), the same settings:"
compare tenths "$GAMES games in ten files"
compare first8000 "8000 games in two files"
rm -f "${tenths[@]}"
