#!/bin/sh
# Times `quillane convert` over one Anki package of 100,000 notes in 1,000 decks
# (the current format: schema 18, zstd, two HTML fields a note) against reading
# its notes with the tools: `unzip -p` of the collection, `zstd -d`, then
# `sqlite3 ... 'SELECT flds FROM notes'`, side by side with hyperfine, both
# pinned to the same CPUs; then the peak memory of each (/usr/bin/time -v).
# Goal: convert <= 1.5x the tools; peak memory <= 3x the uncompressed database.
#
#   bench/convert/run_anki.sh [QUILLANE] [WORK_FOLDER]
#
# QUILLANE defaults to build/bin/quillane; WORK_FOLDER (created, then removed)
# to a new folder under ${TMPDIR:-/tmp}. RUNS sets hyperfine's runs (default
# 10), CPUS the CPUs (default 0,1).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
quillane=$(realpath "${1:-$here/../../build/bin/quillane}")
work=${2:-$(mktemp -d "${TMPDIR:-/tmp}/quillane-bench-anki.XXXXXX")}
runs=${RUNS:-10}
cpus=${CPUS:-0,1}
mkdir -p "$work/package" "$work/tools"
trap 'rm -rf "$work"' EXIT

python3 "$here/make_anki_package.py" "$work/package/notes.apkg" 100000 1000
unzip -p "$work/package/notes.apkg" collection.anki21b | zstd -q -d -o "$work/database"
echo "package $(du -k --apparent-size "$work/package/notes.apkg" | cut -f1) KB," \
     "database $(du -k --apparent-size "$work/database" | cut -f1) KB; load: $(uptime)"
rm "$work/database"
cat >"$work/tools.sh" <<TOOLS
unzip -p '$work/package/notes.apkg' collection.anki21b | zstd -q -d -f -o '$work/tools/database' &&
  sqlite3 '$work/tools/database' 'SELECT flds FROM notes' > /dev/null
TOOLS

hyperfine --warmup 1 --runs "$runs" \
  --export-markdown "$work/result.md" \
  --prepare "rm -rf '$work/package/notes' '$work/tools/database'" \
  --command-name "quillane convert" \
  "taskset -c $cpus '$quillane' convert '$work/package' > /dev/null" \
  --command-name "unzip -p | zstd -d; sqlite3 SELECT flds" \
  "taskset -c $cpus sh '$work/tools.sh'"
cat "$work/result.md"

rm -rf "$work/package/notes"
printf 'quillane convert: peak '
/usr/bin/time -v "$quillane" convert "$work/package" 2>&1 >/dev/null | sed -n 's/.*Maximum resident set size (kbytes): //p'
printf 'tools: peak '
/usr/bin/time -v sh "$work/tools.sh" 2>&1 >/dev/null | sed -n 's/.*Maximum resident set size (kbytes): //p'
echo "(kB; the tools' figure is the largest of the three)"
echo "load after: $(uptime)"
