#!/usr/bin/env bash
# make run: starts KORVA in demo/ on its bundled Line Key file, games and settings. The
# bundled settings are copied into place first, so whatever the demo's menu changes, the next
# demo starts from them again; the reports are written fresh each time (append off).
set -euo pipefail
BINARY=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
cd "$(dirname "$0")/../demo"
cp KORVA.Ini.default KORVA.Ini
exec "$BINARY"
