#!/usr/bin/env bash
# The same run twice for each Line Key file of the bench corpus: through the dialogue (Enter at
# the settings menu, at each file's 4000-game notice and at " Done... ") and from the command
# line on the same KORVA.Ini ("--ini KORVA.Ini --limits classic --strict -q", which waits for
# nobody). Wall times (median/fastest of several runs after a warm-up), their ratio, and
# whether both left the same reports byte for byte.
#
# BUILD is the bench build directory (the binary is $BUILD/korva); RUN_BENCH_RUNS sets the
# number of timed runs (default 5).
set -euo pipefail
source "$(dirname "$0")/../bench_env.sh"
RUNS=${RUN_BENCH_RUNS:-5}
PERSPECTIVE=${RUN_BENCH_PERSPECTIVE:-1}

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

dialogue_once() {  # dir
  (cd "$1" && yes '' | head -n 40 | "$KORVA" >console.txt 2>&1) || true
  grep -q " Done\.\.\. " "$1/console.txt" || { echo "dialogue run in $1 did not finish" >&2; exit 1; }
}

command_line_once() {  # dir
  (cd "$1" && "$KORVA" --ini KORVA.Ini --limits classic --strict -q </dev/null >/dev/null 2>errors.txt) ||
    { echo "command-line run in $1 failed:" >&2; tail -5 "$1/errors.txt" >&2; exit 1; }
}

status=0
printf '%-26s %14s %14s %7s  %s\n' "key line" "dialogue s" "command line s" "ratio" "reports"
for key in "$CORPUS"/keys/*.txt; do
  name=$(basename "$key" .txt)
  dir="$WORK/$name"
  mkdir -p "$dir"
  for f in "${FILES[@]}"; do ln -sf "$CORPUS/$f" "$dir/$f"; done
  cp "$key" "$dir/Key.txt"
  (cd "$dir" && "$MAKE_INI" Key.txt 3 "$PERSPECTIVE" "${FILES[@]}")
  dialogue_s=$(median_of dialogue_once "$dir")
  cat "$dir/LineRpt1.txt" "$dir/LineRpt2.txt" >"$dir/dialogue-reports"
  line_s=$(median_of command_line_once "$dir")
  if cat "$dir/LineRpt1.txt" "$dir/LineRpt2.txt" | cmp -s - "$dir/dialogue-reports"; then
    same="the same"
  else
    same="DIFFERENT"
    status=1
  fi
  ratio=$(awk -v a="${line_s%/*}" -v b="${dialogue_s%/*}" 'BEGIN {printf "%.3f", a / b}')
  printf '%-26s %14s %14s %7s  %s\n' "$name" "$dialogue_s" "$line_s" "$ratio" "$same"
done
exit $status
