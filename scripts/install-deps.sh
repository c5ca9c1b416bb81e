#!/usr/bin/env bash
# Installs the Debian packages that building, testing and running the programs need.
# Only missing packages are installed. As root it calls apt-get directly; otherwise
# through sudo when that works without a password or standard input is a terminal
# (sudo then asks for the password); else it prints one command that runs whole as
# root when pasted.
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

install="apt-get update && apt-get install -y --no-install-recommends ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  as_root=(sh -c)
elif command -v sudo >/dev/null 2>&1 && { [ -t 0 ] || sudo -n true 2>/dev/null; }; then
  # sudo keeps only its own environment: the front end goes inside the command.
  as_root=(sudo sh -c)
else
  echo "Missing packages. Run as root:" >&2
  echo "  sudo sh -c '$install'" >&2
  exit 1
fi
"${as_root[@]}" "DEBIAN_FRONTEND=noninteractive; export DEBIAN_FRONTEND; $install"
