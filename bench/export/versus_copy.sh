#!/bin/sh
# Times `quillane export tsv`, `export kvtml` and `export anki` of the search
# benchmark's tree of 20,000 fiches against `cp -r` of the same tree, all pinned
# with taskset to the same CPUs, in one hyperfine call, each into an output that
# does not exist yet; then the peak memory of each under /usr/bin/time -v.
# Goals: `export tsv` and `export kvtml` at most as slow as `cp -r` on 2 CPUs,
# `export anki` at most as slow as `export tsv`.
#
#   bench/export/versus_copy.sh [QUILLANE] [WORK_FOLDER]
#
# QUILLANE defaults to build/bin/quillane; WORK_FOLDER (created, then removed)
# to a new folder under ${TMPDIR:-/tmp}. CPUS (default 0,1) are the CPUs, RUNS
# (default 10) the runs of each command, FICHES (default 20000) the fiches.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
quillane=$(realpath "${1:-$here/../../build/bin/quillane}")
work=${2:-$(mktemp -d "${TMPDIR:-/tmp}/quillane-bench-export-copy.XXXXXX")}
cpus=${CPUS:-0,1}
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT

python3 "$here/../search/make_fiche_tree.py" --fiches "${FICHES:-20000}" "$work/tree"
echo "$(du -sm --apparent-size "$work/tree" | cut -f1) MB, in $(df --output=fstype "$work" | tail -1);" \
     "load: $(cut -d' ' -f1-3 /proc/loadavg)"
hyperfine --warmup 1 --runs "${RUNS:-10}" -N --prepare "rm -rf $work/out" \
  "taskset -c $cpus cp -r $work/tree $work/out" \
  "taskset -c $cpus $quillane export tsv $work/tree $work/out" \
  "taskset -c $cpus $quillane export --locales fr,en kvtml $work/tree $work/out" \
  "taskset -c $cpus $quillane export anki $work/tree $work/out"
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
for command in "export tsv" "export --locales fr,en kvtml" "export anki"; do
  rm -rf "$work/out"
  # shellcheck disable=SC2086 # the command's words
  /usr/bin/time -v -o "$work/time" taskset -c "$cpus" "$quillane" $command "$work/tree" "$work/out" \
    > /dev/null
  echo "quillane $command: $(awk -F': ' '/Maximum resident/ { printf "%.0f MB peak", $2 / 1024 }' "$work/time")"
done
