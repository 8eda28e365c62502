# Sourced by the whole-run bench parts: the project root (made the working directory), the
# bench build and its two programs (both must be built), the bench corpus, pgn-extract, and
# the names of the ten bench collections in FILES.
# BUILD is the bench build directory (build-bench by default; relative to the root).
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$ROOT"
BUILD=${BUILD:-build-bench}
case "$BUILD" in /*) ;; *) BUILD="$ROOT/$BUILD" ;; esac
KORVA="$BUILD/korva"
MAKE_INI="$BUILD/bench/korva_make_ini"
CORPUS=${CORPUS:-"$ROOT/../shared/corpus/bench"}
PGN_EXTRACT=/usr/games/pgn-extract
for tool in "$KORVA" "$MAKE_INI"; do
  [ -x "$tool" ] || { echo "missing $tool (build the bench build first)" >&2; exit 1; }
done
FILES=()
for n in 01 02 03 04 05 06 07 08 09 10; do FILES+=("Bench$n.txt"); done
