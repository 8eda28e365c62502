#!/usr/bin/env bash
# make fuzz: builds the libFuzzer targets with clang and runs each for a bounded time.
#   FUZZ_SECONDS  seconds per target (default 60)
#   FUZZ_TARGETS  names of the targets to run (default: all)
# Seeds come from the test fixtures and the demo folder. A crash leaves its input in
# build-fuzz/artifacts/ and makes the script fail.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
BUILD=${FUZZ_BUILD:-build-fuzz}
mkdir -p "$BUILD" && BUILD=$(cd "$BUILD" && pwd)
SECONDS_EACH=${FUZZ_SECONDS:-60}

rt_pkg=libclang-rt-14-dev
command -v clang++ >/dev/null 2>&1 || extra=clang
bash scripts/install-deps.sh ${extra:-} "$rt_pkg"

cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ \
  -DKORVA_FUZZ=ON -DKORVA_TESTS=OFF >/dev/null
cmake --build "$BUILD" -j "$(nproc 2>/dev/null || echo 2)"

seed() {  # seed <target> <files...>: copies small seed files into the target's corpus
  local dir="$BUILD/corpus/$1"; shift
  mkdir -p "$dir"
  for f in "$@"; do [ -f "$f" ] && cp "$f" "$dir/seed-$(basename "$f")"; done
  return 0
}

mkdir -p "$BUILD/corpus" "$BUILD/artifacts"
seed reader_fuzz $(find tests/fixtures -type f -size -64k 2>/dev/null)
for f in tests/fixtures/gametext/*.pgn; do
  [ -f "$f" ] || continue
  mkdir -p "$BUILD/corpus/reader_fuzz"
  split -b 6000 -a 3 "$f" "$BUILD/corpus/reader_fuzz/chunk-$(basename "$f")-"
done
seed settings_fuzz demo/KORVA.Ini.default $(find tests/fixtures -iname '*.ini*' 2>/dev/null)
mkdir -p "$BUILD/corpus/prompts_fuzz"
printf 'LineRpt1.txt\n       2\n\n' >"$BUILD/corpus/prompts_fuzz/seed-digit"
printf 'Trial01.txt\nGames.txt\n\nn\ny\n' >"$BUILD/corpus/prompts_fuzz/seed-missing"
printf 'a\n*\n' >"$BUILD/corpus/prompts_fuzz/seed-star"
mkdir -p "$BUILD/corpus/notation_fuzz"
i=0
for t in e4 Nf3 O-O o-o 000 exd5 ed e2e4 Ng1-f3 e8=Q Qh5# Nbd2 ep e.p. XYZ Rfxe1 0-0-0++; do
  printf '%s%s' "$(printf '\\x%02x\\x%02x' $((i * 37 % 256)) $((i * 11 % 256)))" "$t" \
    | xargs -0 printf >"$BUILD/corpus/notation_fuzz/seed-$i"
  i=$((i + 1))
done

status=0
for program in "$BUILD"/fuzz/*_fuzz; do
  name=$(basename "$program")
  if [ -n "${FUZZ_TARGETS:-}" ] && ! [[ " $FUZZ_TARGETS " == *" $name "* ]]; then continue; fi
  max_len=4096
  [ "$name" = reader_fuzz ] && max_len=70000
  echo "== $name: ${SECONDS_EACH}s"
  log="$BUILD/$name.log"
  if ! "$program" "$BUILD/corpus/$name" -max_total_time="$SECONDS_EACH" -max_len="$max_len" \
      -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 \
      -artifact_prefix="$BUILD/artifacts/$name-" >"$log" 2>&1; then
    status=1
    echo "   FAILED, see $log and $BUILD/artifacts/"
    grep -E 'ERROR|invariant|SUMMARY' "$log" | head -5 | sed 's/^/   /'
  fi
  runs=$(grep -Eo 'stat::number_of_executed_units: *[0-9]+' "$log" | grep -Eo '[0-9]+$' || true)
  cov=$(grep -Eo 'cov: [0-9]+ ft: [0-9]+' "$log" | tail -1 || true)
  echo "   executions: ${runs:-?}  coverage: ${cov:-?}  corpus: $(ls "$BUILD/corpus/$name" | wc -l) inputs"
done
exit $status
