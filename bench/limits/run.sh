#!/bin/sh
# Measures what the biggest inputs cost `quillane`: wall time and peak memory
# (/usr/bin/time -v) for each case below, printed as a Markdown table. The data
# is written under a new folder of ${TMPDIR:-/tmp} and removed case by case;
# the largest case needs about 1.1 GB of disk and 4 GB of memory.
#
#   bench/limits/run.sh [QUILLANE] [CASE...]
#
# QUILLANE defaults to build/bin/quillane. CASEs (default: all):
#   fiche-1g sparse-fiche-1g sparse-fiche-1g-low-memory sparse-kvtml-1g
#   long-line-search long-line-convert many-fiches-search many-kvtml-convert
#   million-results long-title run-of-z line-ends
set -eu
here=$(cd "$(dirname "$0")" && pwd)
quillane=$(realpath "${1:-$here/../../build/bin/quillane}")
[ $# -gt 0 ] && shift
cases=${*:-fiche-1g sparse-fiche-1g sparse-fiche-1g-low-memory sparse-kvtml-1g \
long-line-search long-line-convert many-fiches-search many-kvtml-convert million-results \
long-title run-of-z line-ends}
work=$(mktemp -d "${TMPDIR:-/tmp}/quillane-limits.XXXXXX")
trap 'rm -rf "$work"' EXIT
generate() { python3 "$here/make_limits_data.py" "$@"; }
export XDG_CONFIG_HOME="$work/config" LC_ALL=C.UTF-8

# measure NAME COMMAND...: runs the command (standard output to a file, whose
# size is reported), then prints a table row: time, peak memory, exit status and
# the command's last output line or error.
measure() {
  name=$1
  shift
  status=0
  /usr/bin/time -v -o "$work/time" "$@" > "$work/out" 2> "$work/err" || status=$?
  wall=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$work/time")
  peak=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time")
  cpu=$(awk -F': ' '/User time|System time/ { s += $2 } END { printf "%.2f", s }' "$work/time")
  out_kb=$(($(stat -c %s "$work/out") / 1024))
  last=$( (tail -c 300 "$work/out"; tail -c 300 "$work/err") | tail -n 1 | cut -c1-90)
  printf '| %s | %s | %s s | %s MB | %s | %s kB | %s |\n' \
    "$name" "$wall" "$cpu" "$((peak / 1024))" "$status" "$out_kb" "$last"
  rm -f "$work/out" "$work/err"
}

echo "quillane: $quillane; data in $work ($(df --output=fstype "$work" | tail -1));" \
  "$(nproc) cores, $(uname -sr), load average $(cut -d' ' -f1-3 /proc/loadavg)"
echo
echo "| Case | Wall time | CPU time | Peak memory | Exit | Output | Last line |"
echo "|:---|---:|---:|---:|---:|---:|:---|"
for case in $cases; do
  data="$work/data"
  mkdir -p "$data"
  case $case in
    fiche-1g)
      generate fiche-1g "$data/giga.fic"
      measure "search, one UTF-16LE fiche of $(du -m "$data/giga.fic" | cut -f1) MB" \
        "$quillane" search zzzq "$data"
      measure "search, same, the word in 1 line of 1000" "$quillane" search chat "$data" ;;
    sparse-fiche-1g)
      generate sparse "$data/sparse.fic" 1073741824
      measure "search, 1 GiB sparse fiche (no mark: 1 Gi NUL characters)" \
        "$quillane" search zzzq "$data" ;;
    sparse-fiche-1g-low-memory)
      # b.fic cannot be read into the 1 GiB the tool may map: it counts as a
      # fiche that cannot be opened, which ends its folder (c.fic is not read).
      for name in a c; do
        printf '\377\376T\0\r\0\n\0c\0h\0a\0t\0\r\0\n\0' > "$data/$name.fic"
      done
      generate sparse "$data/b.fic" 1073741824
      measure "search, a 1 GiB sparse fiche between two small ones, ulimit -v 1048576" \
        sh -c 'ulimit -v 1048576 && exec "$@"' sh "$quillane" search chat "$data" ;;
    sparse-kvtml-1g)
      generate sparse "$data/sparse.kvtml" 1073741824
      measure "convert, 1 GiB sparse KVTML file" "$quillane" convert "$data" ;;
    long-line-search)
      generate long-line-fiche "$data/long.fic" 100000000
      measure "search, a term of 100,000,000 characters (it matches)" \
        "$quillane" search chat "$data" ;;
    long-line-convert)
      generate long-line-kvtml "$data/long.kvtml" 100000000
      measure "convert, an entry of 100,000,000 characters" "$quillane" convert "$data" ;;
    many-fiches-search)
      generate many-fiches "$data" 100000
      measure "search, 100,000 fiches in one folder" "$quillane" search chat "$data" ;;
    many-kvtml-convert)
      generate many-kvtml "$data" 100000
      measure "convert, 100,000 KVTML files in one folder" "$quillane" convert "$data" ;;
    million-results)
      generate million-results "$data"
      measure "search, 1,000,000 distinct results (1,000 fiches)" \
        "$quillane" search maison "$data" ;;
    long-title)
      generate long-title "$data/title.fic"
      measure "search, a title of 100,000 characters over 10,000 lines \"a\"" \
        "$quillane" search a "$data" ;;
    run-of-z)
      generate run-of-z "$data/z.fic" 20000000
      measure "search, a line of 20,000,000 \"z\" for 100,000 \"z\" then \"e\"" \
        "$quillane" search "$(python3 -c 'print("z" * 100000 + "e")')" "$data" ;;
    line-ends)
      generate line-ends "$data/ends.fic" 100000000
      measure "search, a fiche of 100,000,000 line ends (LF, no mark)" \
        "$quillane" search zzzq "$data" ;;
    *)
      echo "unknown case: $case" >&2
      exit 2 ;;
  esac
  rm -rf "$data"
done
