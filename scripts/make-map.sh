#!/usr/bin/env bash
# make map: the demo's run from the command line with its bundled settings (--ini, read only),
# written as the map page demo/map.html (and the demo's two reports, as make run writes them).
# scripts/map-screenshot.sh makes the README's picture of it.
set -euo pipefail
BINARY=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
cd "$(dirname "$0")/../demo"
"$BINARY" --quiet --ini KORVA.Ini.default --map map.html
echo " Map file demo/map.html created"
