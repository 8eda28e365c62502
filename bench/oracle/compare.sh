#!/usr/bin/env bash
# Builds bench/oracle/replay_oracle.cpp twice, against the library of a base revision
# (BASE, default main) and against the working tree, runs both over the bench collections
# and the sample files, one process per file, and compares their records line by line.
# Any difference is a change of behaviour. LEVEL (0, 1, 2; default 2) sets how many altered
# tokens are tried; FILES may name other input files. The base revision's records are kept
# in $WORK/base-<revision>, so a second comparison against the same base only runs the tree.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
cd "$ROOT"
BASE=${BASE:-main}
LEVEL=${LEVEL:-2}
WORK=${WORK:-/tmp/korva-oracle}
JOBS=${JOBS:-$(nproc 2>/dev/null || echo 2)}
CORPUS="$ROOT/../shared/corpus"
if [ -z "${FILES:-}" ]; then
  FILES="$(ls "$CORPUS"/bench/Bench*.txt) $(ls "$ROOT"/demo/*.pgn "$ROOT"/demo/*.txt)"
  FILES="$FILES $(ls "$CORPUS"/sample/*.pgn 2>/dev/null || true)"
  FILES="$FILES $(find "$ROOT/tests/fixtures" -type f \( -name '*.pgn' -o -name '*.txt' \) | sort)"
fi
REV=$(git rev-parse --short "$BASE")
mkdir -p "$WORK"

# build_oracle <source tree> <build dir>: the tree's libraries with the oracle linked to them:
# one library a layer (those that use others first), or the one korva_core of a tree built
# before the layers had libraries of their own.
build_oracle() {
  cmake -S "$1" -B "$2" -DCMAKE_BUILD_TYPE=Release -DKORVA_TESTS=OFF >/dev/null
  cmake --build "$2" -j "$JOBS" >/dev/null
  # A build folder may still hold the korva_core of an older tree: the layers win.
  local libs="$2/libkorva_core.a"
  if [ -f "$2/libkorva_app.a" ]; then
    libs=""
    for layer in app reports run settings gametext chess console; do
      libs="$libs $2/libkorva_$layer.a"
    done
  fi
  local flags
  flags=$(sed -n 's/^CMAKE_CXX_FLAGS_RELEASE:[A-Z]*=//p' "$2/CMakeCache.txt")
  # The library's own link-time flags, if its tree sets any, are needed at the link too.
  if grep -rq -- "-flto" "$2/CMakeFiles" 2>/dev/null; then flags="$flags -flto=auto"; fi
  # shellcheck disable=SC2086
  g++ -std=c++20 $flags -I "$1/src" "$ROOT/bench/oracle/replay_oracle.cpp" \
    $libs -larchive -o "$2/replay_oracle"
}

# run_all <oracle> <output dir>
run_all() {
  mkdir -p "$2"
  # shellcheck disable=SC2086
  printf '%s\n' $FILES | xargs -P "$JOBS" -I{} sh -c \
    '"$1" --level "$2" "$3" > "$4/$(echo "$3" | sed "s|^$5/||; s|/|_|g").txt"' _ "$1" "$LEVEL" {} "$2" "$(dirname "$ROOT")"
}

BASE_OUT="$WORK/base-$REV-level$LEVEL"
if [ ! -f "$BASE_OUT/.done" ]; then
  # The base is built afresh: the archive's files carry the revision's time, which may be
  # older than the objects a build of another revision left, so make would keep those.
  rm -rf "$WORK/base-src" "$WORK/base-build" "$BASE_OUT"
  mkdir -p "$WORK/base-src"
  git archive "$REV" | tar -x -C "$WORK/base-src"
  build_oracle "$WORK/base-src" "$WORK/base-build"
  run_all "$WORK/base-build/replay_oracle" "$BASE_OUT"
  touch "$BASE_OUT/.done"
fi

build_oracle "$ROOT" "$WORK/tree-build"
rm -rf "$WORK/tree-out"
run_all "$WORK/tree-build/replay_oracle" "$WORK/tree-out"

status=0
lines=0
for f in "$BASE_OUT"/*.txt; do
  name=$(basename "$f")
  lines=$((lines + $(wc -l < "$f")))
  if ! cmp -s "$f" "$WORK/tree-out/$name"; then
    echo "DIFFERENT: $name" >&2
    diff "$f" "$WORK/tree-out/$name" | head -5 >&2 || true
    status=1
  fi
done
echo "compared $(ls "$BASE_OUT"/*.txt | wc -l) files, $lines records against $REV (level $LEVEL): $([ $status = 0 ] && echo identical || echo DIFFERENT)"
exit $status
