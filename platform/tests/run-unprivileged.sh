#!/bin/sh
# Runs a test program as the user nobody when run as root, so that the permission
# cases are tested too (root may enter and read anything). The program runs from
# its own copy in a scratch folder that nobody owns, and starts there: the
# checkout may lie in a folder that nobody cannot enter (/root, a mktemp -d
# folder), and a test that moves the working folder must be able to come back.
# Usage: run-unprivileged.sh PROGRAM [ARGUMENT...]
set -eu
program=$1
shift
if [ "$(id -u)" -ne 0 ]; then exec "$program" "$@"; fi

scratch=$(mktemp -d /tmp/quillane-unprivileged.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
cp "$program" "$scratch/program"
mkdir "$scratch/config"
chown -R 65534:65534 "$scratch"
chmod 700 "$scratch"
cd "$scratch"
status=0
setpriv --reuid=65534 --regid=65534 --clear-groups \
  env HOME="$scratch" XDG_CONFIG_HOME="$scratch/config" "$scratch/program" "$@" || status=$?
exit $status
