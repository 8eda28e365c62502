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
# Median and fastest wall time in seconds ("median/min") of RUNS runs of the function given,
# after one warm-up.
median_of() {
  local times=() start end r
  "$@"
  for ((r = 0; r < RUNS; r++)); do
    start=$(now_us)
    "$@"
    end=$(now_us)
    times+=("$((end - start))")
  done
  printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {printf "%.3f/%.3f", a[int((NR+1)/2)]/1e6, a[1]/1e6}'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }
verdict() { awk -v v="$1" -v b="$2" 'BEGIN { print (v <= b ? "met" : "NOT met") }'; }
# Peak memory in KiB (/usr/bin/time -f %M) of one run of the command given, whose output goes
# nowhere; the run must succeed.
peak_kib() {  # command...
  local out
  out=$(mktemp)
  /usr/bin/time -f "%M" -o "$out" "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; rm -f "$out"; exit 1; }
  tail -n 1 "$out"
  rm -f "$out"
}
mib() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }  # KiB

# The machine's cores, said once a part: the bounds are for a machine of eight or more.
cores_line() {
  local cores
  cores=$(nproc)
  if [ "$cores" -ge 8 ]; then
    echo "$cores cores"
  else
    echo "$cores cores (the bounds are for a machine of 8 cores or more; the figures are given as measured)"
  fi
}

# The Najdorf (ten halfmoves), the key line of the runs on generated games.
najdorf_key() {  # file
  printf '1. e4 c5 2. Nf3 d6 3. d4 cxd4 4. Nxd4 Nf6 5. Nc3 a6 *\n' >"$1"
}

# Generated games (bench/generator/, seed 1), made on first use and kept in GAMES_DIR, which
# run-bench.sh makes once for all the parts and removes at the end (a part run alone makes
# its own in its WORK): the path of games SKIP + 1 to SKIP + COUNT, plain (pgn) or as one zstd
# stream (zst) written by the generator itself.
GENERATOR="$BUILD/korva_generate_games"
generated_games() {  # count pgn|zst [skip]
  local count=$1 form=$2 skip=${3:-0} dir=${GAMES_DIR:-$WORK/games}
  local file="$dir/games-$skip-$count.$form"
  [ -x "$GENERATOR" ] || { echo "missing $GENERATOR" >&2; exit 1; }
  if [ ! -f "$file" ]; then
    mkdir -p "$dir"
    "$GENERATOR" -n "$count" --skip "$skip" --seed 1 -j "$(nproc)" -o "$dir/making.$form" >&2
    mv "$dir/making.$form" "$file"
  fi
  echo "$file"
}
