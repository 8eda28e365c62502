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

# Timing shared by the parts: RUNS (set by the part) timed runs of each command.
now_us() { echo $(($(date +%s%N) / 1000)); }
# The medians (seconds) of RUNS timed runs of each command given, taking turns, after one
# warm-up of each: one line, the medians in the order of the commands.
medians() {  # "command" ...
  local commands=("$@") i r start end
  local -a times
  for i in "${!commands[@]}"; do eval "${commands[$i]}"; done
  for ((r = 0; r < RUNS; r++)); do
    for i in "${!commands[@]}"; do
      start=$(now_us)
      eval "${commands[$i]}"
      end=$(now_us)
      times[$i]="${times[$i]:-} $((end - start))"
    done
  done
  for i in "${!commands[@]}"; do
    echo "${times[$i]}" | tr ' ' '\n' | sed '/^$/d' | sort -n |
      awk '{a[NR]=$1} END {printf "%.4f ", a[int((NR+1)/2)]/1e6}'
  done
  echo
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }
verdict() { awk -v v="$1" -v b="$2" 'BEGIN { print (v <= b ? "met" : "NOT met") }'; }
