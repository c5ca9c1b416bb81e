#!/usr/bin/env bash
# Installs the Debian packages that building, testing and running the programs need.
# Only missing packages are installed. As root it calls apt-get directly; otherwise
# through sudo when that works without a password, else it prints the command to run.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libicu-dev libinih-dev qt6-base-dev qt6-svg-dev libexpat1-dev
  libzip-dev libzstd-dev libsqlite3-dev libxml2-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  xdg-utils fonts-liberation2 xvfb xauth
  ripgrep hyperfine libxml2-utils
  desktop-file-utils appstream dpkg-dev lintian scdoc bash-completion
  clang-14 libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

cmd=(apt-get install -y --no-install-recommends "${missing[@]}")
if [ "$(id -u)" -eq 0 ]; then
  sudo=()
elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
  sudo=(sudo)
else
  echo "Missing packages. Run as root:" >&2
  echo "  apt-get update && ${cmd[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" "${cmd[@]}"
