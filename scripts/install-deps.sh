#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks to build and test KORVA: a C++ compiler, CMake,
# make, GoogleTest and libarchive (which reads compressed game files). Each tool is checked first; apt-get runs only for what is missing,
# through sudo when not root. Extra package names given as arguments are installed the same way.
set -euo pipefail

missing=()
command -v g++ >/dev/null 2>&1 || missing+=(g++)
command -v cmake >/dev/null 2>&1 || missing+=(cmake)
command -v make >/dev/null 2>&1 || missing+=(make)
dpkg -s libgtest-dev >/dev/null 2>&1 || [ -f /usr/include/gtest/gtest.h ] || missing+=(libgtest-dev)
dpkg -s libarchive-dev >/dev/null 2>&1 || [ -f /usr/include/archive.h ] || missing+=(libarchive-dev)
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
