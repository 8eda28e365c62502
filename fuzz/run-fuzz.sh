#!/usr/bin/env bash
# make fuzz: builds the libFuzzer targets with clang and runs them side by side.
#   FUZZ_SECONDS  seconds each target runs (default 60)
#   FUZZ_TARGETS  names of the targets to run (default: every fuzz/*_fuzz.cpp)
#   FUZZ_JOBS     how many targets run at once (default: the machine's cores)
# make fuzz-merge (this script with --merge): minimises each target's kept corpus together
# with what the runs since the last merge added, and writes it back to fuzz/corpus/<target>/.
#
# Each target starts from its kept corpus, fuzz/corpus/<target>/, and from seeds made here
# from the test fixtures and the demo folder; the inputs it adds go to
# build-fuzz/corpus/<target>/. A crash or a broken property leaves its input in
# build-fuzz/artifacts/ and makes the script fail.
#
# A new target needs only its fuzz/<name>_fuzz.cpp. Optional, by name: a case in
# target_options below, a seed_<name> function, and a dictionary fuzz/<name>.dict.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
BUILD=${FUZZ_BUILD:-build-fuzz}
mkdir -p "$BUILD" && BUILD=$(cd "$BUILD" && pwd)
SECONDS_EACH=${FUZZ_SECONDS:-60}
JOBS=${FUZZ_JOBS:-$(nproc 2>/dev/null || echo 2)}
MODE=run
[ "${1:-}" = "--merge" ] && MODE=merge

command -v clang++ >/dev/null 2>&1 || extra=clang
bash scripts/install-deps.sh ${extra:-} libclang-rt-14-dev

# KORVA_FUZZ sets the optimisation (-O2 -g, assertions on) whatever the build type.
cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ \
  -DKORVA_FUZZ=ON -DKORVA_TESTS=OFF >/dev/null
cmake --build "$BUILD" -j "$JOBS"

# Findings stop the fuzzer; a smaller quarantine than the default keeps freed blocks poisoned
# long enough for one input and spares the page faults of always fresh memory.
export ASAN_OPTIONS=${ASAN_OPTIONS:-quarantine_size_mb=32:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

target_options() {  # target_options <name>: the libFuzzer options of one target
  case "$1" in
    reader_fuzz) echo "-max_len=70000" ;;  # past the 65,533-character line and 7000 of text
    run_fuzz) echo "-max_len=8192" ;;
    move_diff_fuzz) echo "-max_len=16" ;;  # three bytes and a token of at most 8 characters
    archive_fuzz) echo "-max_len=4096 -rss_limit_mb=256" ;;  # the reader's memory stays small
    *) echo "-max_len=4096" ;;
  esac
}

merge_options() {  # merge_options <name>: the options of make fuzz-merge, smaller where it matters
  case "$1" in
    # The kept corpus holds no input past 16,000 bytes (every larger one is kept cut there);
    # the seeds bring the line past the reader's limit to every run.
    reader_fuzz) echo "-max_len=16000" ;;
    *) target_options "$1" ;;
  esac
}

# Seeds, made anew for every run into the target's build corpus.
seed_files() {  # seed_files <target> <files...>: copies small seed files
  local dir="$BUILD/corpus/$1"; shift
  for f in "$@"; do [ -f "$f" ] && cp "$f" "$dir/seed-$(basename "$f")"; done
  return 0
}
seed_reader_fuzz() {  # small files whole, the first games of the big ones in small pieces
  local dir="$BUILD/corpus/reader_fuzz" f
  seed_files reader_fuzz $(find tests/fixtures -type f -size -8k 2>/dev/null)
  for f in tests/fixtures/gametext/*.pgn tests/fixtures/gametext/*.txt tests/fixtures/chess/*.txt; do
    [ -f "$f" ] && head -c 24000 "$f" | split -b 2000 -a 2 - "$dir/chunk-$(basename "$f")-"
  done
  # One line past the reader's 65,533 characters.
  { printf '1. e4 {'; head -c 66000 /dev/zero | tr '\0' x; printf '} e5 *\n'; } >"$dir/seed-long-line"
}
# reader_diff_fuzz: three bytes of choices (what is compared, how the text ends, the pieces,
# the block, the filler), then the text: small pieces of the sample collections.
seed_reader_diff_fuzz() {
  local dir="$BUILD/corpus/reader_diff_fuzz" f piece i=0
  local tmp="$dir/.pieces"
  mkdir -p "$tmp"
  for f in tests/fixtures/gametext/*.pgn tests/fixtures/chess/*.txt tests/fixtures/run/*.txt; do
    [ -f "$f" ] && head -c 12000 "$f" | split -b 1500 -a 2 - "$tmp/$(basename "$f")-"
  done
  for piece in "$tmp"/*; do
    # Every pass, ending and piece size in turn; one in four behind the filler.
    printf "$(printf '\\x%02x\\x%02x\\x%02x' $((i * 37 % 256)) $((i % 8)) \
      $(( i % 4 == 3 ? 192 + i % 64 : 0 )))" >"$dir/seed-$(basename "$piece")"
    cat "$piece" >>"$dir/seed-$(basename "$piece")"
    i=$((i + 1))
  done
  rm -rf "$tmp"
}
# move_diff_fuzz: three bytes that pick a position, then a token.
seed_move_diff_fuzz() {
  local i=0 t
  for t in e4 Nf3 O-O O-O-O exd5 Nbd2 e8=Q Qxf7# Qh5+ Rfxe1 Kxg2 bxa1=N Bb5++ e5xd6 0-0; do
    printf "$(printf '\\x%02x\\x%02x\\x%02x' $((i * 53 % 256)) $((i * 29 % 256)) $((i * 71 % 256)))%s" \
      "$t" >"$BUILD/corpus/move_diff_fuzz/seed-$i"
    i=$((i + 1))
  done
}
# archive_fuzz: a byte 0 (the file as it is), then a small collection compressed by each tool
# there is, whole and cut short.
seed_archive_fuzz() {
  local dir="$BUILD/corpus/archive_fuzz" tmp f
  tmp=$(mktemp -d)
  grep -v '^\[' demo/Sample1.pgn | head -c 600 >"$tmp/games.pgn" || true
  printf '\n1. d4 d5 2. c4 e6 1-0\n' >>"$tmp/games.pgn"
  (
    cd "$tmp"
    command -v gzip >/dev/null && gzip -kn9 games.pgn
    command -v bzip2 >/dev/null && bzip2 -k games.pgn
    command -v xz >/dev/null && xz -k games.pgn
    command -v zstd >/dev/null && zstd -q games.pgn
    command -v zip >/dev/null && zip -q games.zip games.pgn
    tar cf games.tar games.pgn
    command -v gzip >/dev/null && gzip -kn games.tar
    rm games.pgn games.tar
  )
  for f in "$tmp"/*; do
    { printf '\000'; cat "$f"; } >"$dir/seed-$(basename "$f")"
    { printf '\000'; head -c $(( $(stat -c %s "$f") * 2 / 3 )) "$f"; } >"$dir/seed-cut-$(basename "$f")"
  done
  rm -rf "$tmp"
}
seed_settings_fuzz() {
  seed_files settings_fuzz demo/KORVA.Ini.default $(find tests/fixtures -iname '*.ini*' 2>/dev/null)
}
seed_prompts_fuzz() {
  local dir="$BUILD/corpus/prompts_fuzz"
  printf 'LineRpt1.txt\n       2\n\n' >"$dir/seed-digit"
  printf 'Trial01.txt\nGames.txt\n\nn\ny\n' >"$dir/seed-missing"
  printf 'a\n*\n' >"$dir/seed-star"
}
seed_notation_fuzz() {
  local i=0 t
  for t in e4 Nf3 O-O o-o 000 exd5 ed e2e4 Ng1-f3 e8=Q Qh5# Nbd2 ep e.p. XYZ Rfxe1 0-0-0++; do
    printf '%s%s' "$(printf '\\x%02x\\x%02x' $((i * 37 % 256)) $((i * 11 % 256)))" "$t" \
      | xargs -0 printf >"$BUILD/corpus/notation_fuzz/seed-$i"
    i=$((i + 1))
  done
}
# run_fuzz: a settings byte, then the Line Key file and the collections, each part after a
# byte 0x1E. Collections are the fixtures and the first games of the samples, their tag lines
# dropped and cut small.
seed_run_fuzz() {
  local dir="$BUILD/corpus/run_fuzz" fx=tests/fixtures
  local games1 games2 short
  games1=$(grep -v '^\[' demo/Sample1.pgn | head -c 2500 || true)
  games2=$(grep -v '^\[' tests/fixtures/gametext/Sample2-rich.pgn | head -c 2500 || true)
  short=$(grep -v '^\[' demo/Sample1.pgn | grep -E '^1\. ' | head -n 40 | cut -d' ' -f1-13 \
    | sed 's/$/ */' || true)
  part() { printf '\036'; cat; }
  # Settings bytes: 0x20 the key line is search file 1; 0x02 Both; 0x04 Line report only,
  # 0x08 Tabbed only, 0x0C none; 0x10 append, 0x40 with the old reports there; 0x80 a missing
  # search file.
  { printf '\042'; cat $fx/run/Key4.txt; part <$fx/run/Worked.txt; } >"$dir/seed-worked-both"
  { printf '\040'; cat $fx/run/Key4.txt; part <$fx/run/Worked.txt; } >"$dir/seed-worked-white"
  { printf '\045'; cat $fx/run/Key4.txt; part <$fx/run/Worked.txt; } >"$dir/seed-worked-line"
  { printf '\162'; cat $fx/run/Key4.txt; part <$fx/run/Worked.txt; } >"$dir/seed-worked-append"
  { printf '\030'; cat $fx/run/Key4.txt; part <$fx/run/Worked.txt; } >"$dir/seed-append-missing"
  { printf '\242'; cat $fx/run/Key23.txt; part <$fx/run/BadMove.txt; part <$fx/run/Worked.txt; } \
    >"$dir/seed-bad-move"
  { printf '\042'; cat demo/SicilianKey.txt; printf '%s\n' "$games1" | part; } >"$dir/seed-sample1"
  { printf '\042'; cat demo/SicilianKey.txt; printf '%s\n' "$short" | part; } >"$dir/seed-short"
  { printf '\041'; cat $fx/reports/Key2-medium.txt; printf '%s\n' "$games2" | part
    printf '%s\n' "$short" | part; part <$fx/run/Worked.txt; } >"$dir/seed-three"
  { printf '\002'; cat $fx/run/Key4.txt; part <$fx/run/Worked.txt; } >"$dir/seed-no-key-search"
  { printf '\056'; cat $fx/run/Key4.txt; part <$fx/run/Worked.txt; } >"$dir/seed-no-reports"
}

# command_line_fuzz: the words, each ended by a byte 0, then after a byte 0x1E standard input,
# then each file after a 0x1E as its name, a line end and its bytes.
seed_command_line_fuzz() {
  local dir="$BUILD/corpus/command_line_fuzz"
  local key=$'1. e4 c5 2. Nf3 d6 *\n'
  local games=$'1. e4 c5 2. Nf3 d6 3. d4 *\n\n1. e4 c5 2. Nf3 Nc6 *\n\n1. Nf3 c5 2. e4 d6 3. d4 *\n'
  local bad=$'[Event "x"]\n\n1. e4 e5 2. Qxf7 \033[2J *\n\n'"$games"
  words() { local w; for w in "$@"; do printf '%s\0' "$w"; done; }
  files() {  # files <stdin> [<name> <bytes>]...
    printf '\036%s' "$1"; shift
    while [ $# -ge 2 ]; do printf '\036%s\n%s' "$1" "$2"; shift 2; done
  }
  local both=(Key.txt "$key" Games.txt "$games")
  { words -k Key.txt Games.txt; files '' "${both[@]}"; } >"$dir/seed-run"
  { words -q --key=Key.txt -lL.txt --tabbed-report T.txt Games.txt; files '' "${both[@]}"; } \
    >"$dir/seed-reports"
  { words -t - -l L.txt -p black -k Key.txt Games.txt; files '' "${both[@]}"; } >"$dir/seed-tabbed-out"
  { words -a -l L.txt -t T.txt -k Key.txt Games.txt; files '' "${both[@]}" L.txt $'old\n'; } \
    >"$dir/seed-append"
  { words -q -k - Games.txt; files "$key" Games.txt "$games"; } >"$dir/seed-key-stdin"
  { words --moves '1. e4 c5 2. Nf3 d6' --search-key -; files "$games"; } >"$dir/seed-moves-stdin"
  { words -k Key.txt --strict --limits classic Games.txt Bad.txt; files '' "${both[@]}" Bad.txt "$bad"; } \
    >"$dir/seed-bad-move"
  { words -k Key.txt Games.txt Nope.txt; files '' "${both[@]}"; } >"$dir/seed-missing"
  { words -k Key.txt -l no/L.txt Games.txt; files '' "${both[@]}"; } >"$dir/seed-no-folder"
  { words -k Key.txt -l Games.txt Games.txt; files '' "${both[@]}"; } >"$dir/seed-clash"
  { words -k "$(printf 'K\033]0;x\007.txt')" Games.txt; files '' Games.txt "$games"; } >"$dir/seed-escape"
  # The demo's settings file names SicilianKey.txt and Sample1.pgn.
  { words --ini KORVA.Ini -q; files '' SicilianKey.txt "$key" Sample1.pgn "$games"
    printf '\036KORVA.Ini\n'; cat demo/KORVA.Ini.default; } >"$dir/seed-ini"
  { words --ini KORVA.Ini -l - Games.txt; files '' SicilianKey.txt "$key" Games.txt "$games"
    printf '\036KORVA.Ini\n'; cat demo/KORVA.Ini.default; } >"$dir/seed-ini-options"
  words --help >"$dir/seed-help"
  words -qV >"$dir/seed-version"
  words --vers --he=x -k >"$dir/seed-help-abbreviated"
  words -- --help >"$dir/seed-after-the-end"
  { words --bogus -k Key.txt Games.txt; files '' "${both[@]}"; } >"$dir/seed-unknown"
  { words -k Key.txt --m=3 -p White --jobs 2 --player x --color white Games.txt; files '' "${both[@]}"; } \
    >"$dir/seed-bad-values"
  { words -k - -; files "$key"; } >"$dir/seed-stdin-twice"
}

targets=()
for program in "$BUILD"/fuzz/*_fuzz; do
  name=$(basename "$program")
  if [ -n "${FUZZ_TARGETS:-}" ] && ! [[ " $FUZZ_TARGETS " == *" $name "* ]]; then continue; fi
  targets+=("$name")
done

mkdir -p "$BUILD/corpus" "$BUILD/artifacts" "$BUILD/logs"
for name in "${targets[@]}"; do
  mkdir -p "$BUILD/corpus/$name"
  if declare -F "seed_$name" >/dev/null; then "seed_$name"; fi
done

dict_option() {  # the dictionary of a target, when it has one
  local name=$1
  [ "$name" = reader_diff_fuzz ] && name=reader_fuzz  # the same words
  [ -f "$ROOT/fuzz/$name.dict" ] && echo "-dict=$ROOT/fuzz/$name.dict"
  return 0
}

if [ "$MODE" = merge ]; then
  for name in "${targets[@]}"; do
    kept="$ROOT/fuzz/corpus/$name"
    merged="$BUILD/merged/$name"
    rm -rf "$merged" && mkdir -p "$merged" "$kept"
    echo "== $name: merging $(ls "$kept" | wc -l) kept and $(ls "$BUILD/corpus/$name" | wc -l) new inputs"
    # shellcheck disable=SC2046
    "$BUILD/fuzz/$name" -merge=1 -rss_limit_mb=2048 $(merge_options "$name") \
      $(dict_option "$name") -timeout=10 "$merged" "$kept" "$BUILD/corpus/$name" \
      >"$BUILD/logs/$name-merge.log" 2>&1 || { echo "   FAILED, see $BUILD/logs/$name-merge.log"; exit 1; }
    rm -rf "$kept" && mv "$merged" "$kept"
    echo "   kept: $(ls "$kept" | wc -l) inputs," \
      "$(find "$kept" -type f -printf '%s\n' | awk '{n += $1} END {printf "%d", n / 1024}') KiB"
  done
  exit 0
fi

run_target() {  # run_target <name>: one bounded run; its summary goes to the log's .summary
  local name=$1 log="$BUILD/logs/$1.log" kept="$ROOT/fuzz/corpus/$1" status=0
  local corpora=("$BUILD/corpus/$name")
  [ -d "$kept" ] && corpora+=("$kept")
  # shellcheck disable=SC2046
  "$BUILD/fuzz/$name" "${corpora[@]}" -max_total_time="$SECONDS_EACH" -rss_limit_mb=2048 \
    $(target_options "$name") $(dict_option "$name") -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$BUILD/artifacts/$name-" >"$log" 2>&1 || status=$?
  local runs rate cov
  runs=$(grep -Eo 'stat::number_of_executed_units: *[0-9]+' "$log" | grep -Eo '[0-9]+$' || true)
  rate=$(grep -Eo 'stat::average_exec_per_sec: *[0-9]+' "$log" | grep -Eo '[0-9]+$' || true)
  cov=$(grep -Eo 'cov: [0-9]+ ft: [0-9]+' "$log" | tail -1 || true)
  {
    echo "== $name: ${SECONDS_EACH}s"
    if [ $status -ne 0 ]; then
      echo "   FAILED, see $log and $BUILD/artifacts/"
      grep -E 'ERROR|invariant|broken|SUMMARY|Fail' "$log" | head -5 | sed 's/^/   /'
    fi
    echo "   executions: ${runs:-?} (${rate:-?}/s)  coverage: ${cov:-?}  corpus:" \
      "$(find "${corpora[@]}" -type f | wc -l) inputs," \
      "$(find "${corpora[@]}" -type f -printf '%s\n' | awk '{n += $1} END {printf "%d", n / 1024}') KiB"
  } >"$log.summary"
  echo $status >"$log.status"
}

echo "Running ${#targets[@]} targets for ${SECONDS_EACH}s each, $JOBS at a time"
for name in "${targets[@]}"; do
  rm -f "$BUILD/logs/$name.log.status"
  while [ "$(jobs -rp | wc -l)" -ge "$JOBS" ]; do wait -n || true; done
  run_target "$name" &
done
wait
status=0
for name in "${targets[@]}"; do
  cat "$BUILD/logs/$name.log.summary"
  [ "$(cat "$BUILD/logs/$name.log.status" 2>/dev/null)" = 0 ] || status=1
done
exit $status
