#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks to build and test KORVA: a C++ compiler, CMake,
# make, GoogleTest, libarchive (which reads compressed game files) and nlohmann-json (which
# writes the result as JSON); for the tests, Chromium with its WebDriver and Selenium (the map
# page is tested in the browser) and jsonschema (the JSON is checked against its
# schema). Each tool is checked first; apt-get runs only for what is missing,
# through sudo when not root. Extra package names given as arguments are installed the same way.
set -euo pipefail

missing=()
command -v g++ >/dev/null 2>&1 || missing+=(g++)
command -v cmake >/dev/null 2>&1 || missing+=(cmake)
command -v make >/dev/null 2>&1 || missing+=(make)
dpkg -s libgtest-dev >/dev/null 2>&1 || [ -f /usr/include/gtest/gtest.h ] || missing+=(libgtest-dev)
dpkg -s libarchive-dev >/dev/null 2>&1 || [ -f /usr/include/archive.h ] || missing+=(libarchive-dev)
dpkg -s nlohmann-json3-dev >/dev/null 2>&1 || [ -f /usr/include/nlohmann/json.hpp ] || missing+=(nlohmann-json3-dev)
for pkg in chromium chromium-driver python3-selenium python3-jsonschema; do
  dpkg -s "$pkg" >/dev/null 2>&1 || missing+=("$pkg")
done
for pkg in "$@"; do
  dpkg -s "$pkg" >/dev/null 2>&1 || missing+=("$pkg")
done

[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  SUDO=""
else
  SUDO="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q || true
$SUDO apt-get install -y -q "${missing[@]}"
