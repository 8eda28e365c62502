#!/usr/bin/env bash
# The whole bench run for every Line Key file of the bench corpus and every perspective (18
# runs: ten collections of 4000 games, so the table fills at 8000; both reports): how each
# run ends, with its stop records and summary lines. With perspective both, every run must
# reach " Done... " (the summary has as many lines as the departures need); no run may end on
# its stop records.
#
# BUILD is the bench build directory (the binary is $BUILD/korva).
set -euo pipefail
source "$(dirname "$0")/../bench_env.sh"

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

status=0
printf '%-26s %-11s %10s %13s  %s\n' "key line" perspective "stop recs" "summary lines" "end"
for key in "$CORPUS"/keys/*.txt; do
  name=$(basename "$key" .txt)
  for perspective in 0 1 2; do
    dir="$WORK/$name-$perspective"
    mkdir -p "$dir"
    for f in "${FILES[@]}"; do ln -sf "$CORPUS/$f" "$dir/$f"; done
    cp "$key" "$dir/Key.txt"
    (cd "$dir" && "$MAKE_INI" Key.txt 3 "$perspective" "${FILES[@]}")
    # Enter at the settings menu, at each file's 4000-game notice and at the end.
    (cd "$dir" && yes '' | head -n 40 | "$KORVA" >console.txt 2>&1) || true
    console="$dir/console.txt"
    records=$(sed -n 's/^ Stop recs = //p' "$console")
    lines=$(sed -n 's/^ Stop summary recs = //p' "$console")
    if grep -q " Done\.\.\. " "$console"; then
      end="Done"
    else
      end=$(sed -n 's/^Terminating Error: //p' "$console")
      [ -n "$end" ] || end="ended otherwise: $(grep -v '^$' "$console" | tail -2 | tr '\n' ' ')"
    fi
    label=$(case $perspective in 0) echo White ;; 1) echo Black ;; *) echo both ;; esac)
    printf '%-26s %-11s %10s %13s  %s\n' "$name" "$label" "${records:--}" "${lines:--}" "$end"
    expected=Done
    if [ "$perspective" = 2 ] && [ "$end" != "$expected" ]; then
      echo "  expected: $expected" >&2
      status=1
    fi
    if [ "$end" = "Remote alt stop moves exceed max" ]; then
      echo "  a run ended on its stop records" >&2
      status=1
    fi
  done
done
exit $status
