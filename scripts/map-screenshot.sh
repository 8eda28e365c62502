#!/usr/bin/env bash
# scripts/map-screenshot.sh PAGE PNG: the map page as a 1920x1080 screenshot at 100 % zoom,
# taken by headless Chromium (the browser the tests use), for the README and doc/.
set -euo pipefail
PAGE=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
PNG=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
PROFILE=$(mktemp -d)
trap 'rm -rf "$PROFILE"' EXIT
chromium --headless=new --no-sandbox --disable-gpu --hide-scrollbars --force-device-scale-factor=1 \
  --user-data-dir="$PROFILE" --window-size=1920,1080 --screenshot="$PNG" "file://$PAGE" \
  >/dev/null 2>&1
[ -s "$PNG" ] || { echo "no screenshot of $PAGE" >&2; exit 1; }
echo " Screenshot $2 of $1"
