#!/bin/sh
# Times `quillane convert` over one KVTML file of SIZE bytes (default 200 MB)
# of each kind that make_long_token.py writes (a version 2 file whose length is
# one comment, one attribute, or Latin-1 texts under a UTF-8 label; the old
# form, scanned by lines), each alone in its folder, with /usr/bin/time -v.
# Goal: a long token within 2x the old form of the same size.
#
#   bench/convert/run_long_tokens.sh [QUILLANE] [SIZE] [WORK_FOLDER]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
quillane=$(realpath "${1:-$here/../../build/bin/quillane}")
size=${2:-200000000}
work=${3:-$(mktemp -d "${TMPDIR:-/tmp}/quillane-bench-long.XXXXXX")}
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT

printf '%-12s %12s %9s %9s %12s\n' kind bytes wall_s cpu_s peak_rss_MB
for kind in old comment attribute mislabelled; do
  python3 "$here/make_long_token.py" "$work/$kind" "$kind" "$size"
  bytes=$(stat -c %s "$work/$kind/$kind.kvtml")
  cat "$work/$kind/$kind.kvtml" > /dev/null  # in the page cache, as for every kind
  /usr/bin/time -v "$quillane" convert "$work/$kind" > /dev/null 2> "$work/time.txt"
  awk -v kind="$kind" -v bytes="$bytes" -F': ' '
    /Elapsed \(wall clock\)/ { n = split($2, t, ":"); wall = t[n] + 60 * t[n - 1] + (n > 2 ? 3600 * t[1] : 0) }
    /User time/ { user = $2 } /System time/ { sys = $2 }
    /Maximum resident set size/ { rss = $2 / 1024 }
    END { printf "%-12s %12d %9.2f %9.2f %12.0f\n", kind, bytes, wall, user + sys, rss }' "$work/time.txt"
  rm -rf "${work:?}/$kind"
done
