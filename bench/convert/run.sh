#!/bin/sh
# Times `quillane convert` over 5,000 KVTML files (about 50 MB) against copying
# the same files with `cp --reflink=never` into the same file system, side by
# side with hyperfine. No fsync on either side. Goal: convert <= 2x copy.
#
#   bench/convert/run.sh [QUILLANE] [WORK_FOLDER]
#
# QUILLANE defaults to build/bin/quillane; WORK_FOLDER (created, then removed)
# to a new folder under ${TMPDIR:-/tmp}. RUNS sets hyperfine's runs (default 10).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
quillane=$(realpath "${1:-$here/../../build/bin/quillane}")
work=${2:-$(mktemp -d "${TMPDIR:-/tmp}/quillane-bench-convert.XXXXXX")}
runs=${RUNS:-10}
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT

python3 "$here/make_kvtml.py" "$work/kvtml" 5000
echo "$(find "$work/kvtml" -name '*.kvtml' | wc -l) KVTML files," \
     "$(du -sm --apparent-size "$work/kvtml" | cut -f1) MB, in $(df --output=fstype "$work" | tail -1)"

pin=
[ -n "${CPUS:-}" ] && pin="taskset -c $CPUS "
baseline=
if [ -n "${BASELINE:-}" ]; then
  baseline=$(realpath "$BASELINE")
  set -- --command-name "baseline convert" \
    --prepare "find '$work/kvtml' -name '*.fic' -delete" \
    "$pin'$baseline' convert '$work/kvtml' > /dev/null"
else
  set --
fi

# Each run starts from the KVTML files alone (convert) or an empty target (cp).
uptime
hyperfine --warmup 1 --runs "$runs" \
  --export-markdown "$work/result.md" \
  --command-name "quillane convert" \
  --prepare "find '$work/kvtml' -name '*.fic' -delete" \
  "$pin'$quillane' convert '$work/kvtml' > /dev/null" \
  "$@" \
  --command-name "cp --reflink=never" \
  --prepare "rm -rf '$work/copy' && mkdir '$work/copy'" \
  "${pin}cp --reflink=never '$work/kvtml/'*.kvtml '$work/copy/'"
cat "$work/result.md"
uptime
for q in "$quillane" $baseline; do
  find "$work/kvtml" -name '*.fic' -delete
  $pin /usr/bin/time -f "$q: peak %M kB, %e s" "$q" convert "$work/kvtml" > /dev/null
done
