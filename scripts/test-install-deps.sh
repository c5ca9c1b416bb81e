#!/usr/bin/env bash
# Runs install-deps.sh against fakes on PATH: id (a user, or root), dpkg-query (what
# is installed), apt-get (writes down each call and whether it ran as root) and a
# sudo that wants a password: it refuses -n and runs a command only when its
# standard input is a terminal, as root.
# Usage: test-install-deps.sh INSTALL_DEPS
set -euo pipefail
install_deps=$1

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
fakes=$scratch/bin
mkdir "$fakes"
cat >"$fakes/id" <<'FAKE'
#!/bin/sh
echo "${FAKE_UID:-1000}"
FAKE
cat >"$fakes/dpkg-query" <<'FAKE'
#!/bin/sh
for p; do :; done
case " $FAKE_INSTALLED " in *" $p "*) printf 'install ok installed' ;; *) exit 1 ;; esac
FAKE
cat >"$fakes/apt-get" <<'FAKE'
#!/bin/sh
echo "${FAKE_ROOT:-user} ${DEBIAN_FRONTEND:-} $*" >>"$FAKE_LOG"
FAKE
cat >"$fakes/sudo" <<'FAKE'
#!/bin/sh
[ "$1" = -n ] && { echo "sudo: a password is required" >&2; exit 1; }
[ -t 0 ] || { echo "sudo: a terminal is required to read the password" >&2; exit 1; }
exec env -i PATH="$PATH" FAKE_LOG="$FAKE_LOG" FAKE_ROOT=root "$@"
FAKE
chmod +x "$fakes"/*
export PATH="$fakes:$PATH" FAKE_LOG=$scratch/apt.log FAKE_INSTALLED="cmake ninja-build"
unset FAKE_UID FAKE_ROOT DEBIAN_FRONTEND

# Runs `$@` with a terminal as standard input.
on_terminal() { script -qec "$(printf '%q ' "$@")" /dev/null </dev/null >"$scratch/terminal.out"; }
# The apt-get calls expected, by `who` with the front end `frontend`: the update,
# then the missing packages only.
expect_installed_as() {
  local who=$1 frontend=$2 calls
  calls=$(cat "$FAKE_LOG" 2>/dev/null || true)
  [ "$(wc -l <<<"$calls")" -eq 2 ] || fail "apt-get calls: $calls"
  [[ $(head -1 <<<"$calls") == "$who $frontend update" ]] || fail "update: $calls"
  local install
  install=$(tail -1 <<<"$calls")
  [[ $install == "$who $frontend install -y --no-install-recommends build-essential pkg-config "* ]] ||
    fail "install: $calls"
  [[ $install != *" cmake "* && $install != *ninja-build* ]] || fail "installed packages again: $install"
  rm -f "$FAKE_LOG"
}

# A sudo user at a terminal: sudo asks, and installs.
on_terminal "$install_deps" || fail "at a terminal: $(cat "$scratch/terminal.out")"
expect_installed_as root noninteractive

# Without a terminal: nothing runs; the command printed, pasted at a terminal as
# it stands, installs everything as root.
status=0
"$install_deps" </dev/null 2>"$scratch/err" || status=$?
[ "$status" -eq 1 ] || fail "without a terminal: status $status"
[ ! -e "$FAKE_LOG" ] || fail "apt-get ran without a terminal: $(cat "$FAKE_LOG")"
[ "$(head -1 "$scratch/err")" = "Missing packages. Run as root:" ] || fail "$(cat "$scratch/err")"
[ "$(wc -l <"$scratch/err")" -eq 2 ] || fail "more than one command: $(cat "$scratch/err")"
pasted=$(tail -1 "$scratch/err")
[[ $pasted == "  sudo sh -c 'apt-get update && apt-get install -y "* ]] || fail "printed: $pasted"
on_terminal sh -c "$pasted" || fail "the pasted command: $(cat "$scratch/terminal.out")"
expect_installed_as root ""

# Root: apt-get itself, terminal or not.
FAKE_UID=0 FAKE_ROOT=root "$install_deps" </dev/null || fail "as root"
expect_installed_as root noninteractive

# Nothing missing: nothing runs.
FAKE_INSTALLED="$(sed -n '/^packages=(/,/^)/p' "$install_deps" | sed '1d;$d' | tr '\n' ' ')" \
  "$install_deps" </dev/null || fail "with nothing missing"
[ ! -e "$FAKE_LOG" ] || fail "apt-get ran with nothing missing"
echo "install-deps: all cases pass"
