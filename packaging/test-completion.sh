#!/usr/bin/env bash
# Checks the bash completion of quillane: each command line (the word completed
# last) and the words offered, in a scratch folder holding two folders and a file.
# Usage: test-completion.sh BASH_COMPLETION COMPLETION_SCRIPT
set -uo pipefail
source "$1"
source "$2"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/dirA" "$scratch/dirB"
touch "$scratch/file.fic"
cd "$scratch" || exit 1

failures=0
expect() {
  local line=$1 want=$2
  COMP_LINE=$line
  COMP_POINT=${#line}
  read -ra COMP_WORDS <<<"$line"
  [[ $line == *" " ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _quillane quillane "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  local got
  got=$(printf '%s\n' "${COMPREPLY[@]}" | sort | paste -sd' ')
  if [[ $got != "$want" ]]; then
    echo "FAIL: '$line' offers '$got', not '$want'" >&2
    failures=$((failures + 1))
  fi
}

expect "quillane " "--help --version convert export search"
expect "quillane ex" "export"
expect "quillane export " "anki kvtml tsv"
expect "quillane export --" "-- --deck --help --locales"
expect "quillane export --locales " ""
expect "quillane export --locales fr,en " "anki kvtml tsv"
expect "quillane export --deck " ""
expect "quillane export --deck Langues anki dirA " "dirA dirB file.fic"
expect "quillane export kvtml " "dirA dirB"
expect "quillane export kvtml dirA " "dirA dirB"
expect "quillane export kvtml dirA dirB " ""
expect "quillane search " ""
expect "quillane search chat " "dirA dirB"
expect "quillane search -" "-- --help"
expect "quillane convert d" "dirA dirB"
expect "quillane convert dirA " ""
expect "quillane convert -- -" ""
exit $((failures > 0))
