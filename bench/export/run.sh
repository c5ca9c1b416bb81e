#!/bin/sh
# Times `quillane export` of 50,000 fiches (to KVTML 2, to tab-separated text,
# and to one Anki file) against `quillane convert` of the same 50,000 fiches'
# worth of KVTML: the files that the KVTML export wrote, converted back in one
# folder. Each command runs RUNS times (default 3) under /usr/bin/time -v, from
# an empty output folder (or no Anki file) or from the KVTML files alone; no
# fsync. Goals: export at most as slow as the conversion; the one Anki file at
# most as slow as `export tsv`.
#
#   bench/export/run.sh [QUILLANE] [WORK_FOLDER]
#
# QUILLANE defaults to build/bin/quillane; WORK_FOLDER (created, then removed)
# to a new folder under ${TMPDIR:-/tmp}. FICHES and ENTRIES set the number of
# fiches (default 50000) and their entries on average (default 40). DEPTH
# (default 0: one flat folder) spreads them over a tree of that depth, 50 a
# folder and 8 sub-folders a folder, as the search benchmark's tree; the
# conversion, which reads one folder, is then left out.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
quillane=$(realpath "${1:-$here/../../build/bin/quillane}")
work=${2:-$(mktemp -d "${TMPDIR:-/tmp}/quillane-bench-export.XXXXXX")}
runs=${RUNS:-3}
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT

# By default one flat folder, so that the conversion, which reads one folder,
# takes them all.
depth=${DEPTH:-0}
per_folder=${FICHES:-50000}
[ "$depth" -eq 0 ] || per_folder=50
python3 "$here/../search/make_fiche_tree.py" "$work/fiches" --fiches "${FICHES:-50000}" \
  --fiches-per-folder "$per_folder" --fan-out 8 --depth "$depth" --entries "${ENTRIES:-40}"
echo "$(find "$work/fiches" -name '.*' -prune -o -iname '*.fic' -print | wc -l) fiches outside hidden folders," \
     "$(du -sm --apparent-size "$work/fiches" | cut -f1) MB, in $(df --output=fstype "$work" | tail -1)"

# Prints the wall time, the CPU time (user + system) and the peak memory of a command.
timed() {
  name=$1
  shift
  /usr/bin/time -v -o "$work/time" "$@" > /dev/null
  awk -v name="$name" -F': ' '
    /Elapsed \(wall clock\)/ { n = split($2, t, ":"); wall = t[n] + (n > 1 ? 60 * t[n - 1] : 0) }
    /User time/ { cpu += $2 } /System time/ { cpu += $2 }
    /Maximum resident/ { mb = $2 / 1024 }
    END { printf "| %s | %.2f | %.2f | %.0f |\n", name, wall, cpu, mb }' "$work/time"
}

echo "| Command | Wall [s] | CPU [s] | Peak memory [MB] |"
echo "|:---|---:|---:|---:|"
for run in $(seq "$runs"); do
  rm -rf "$work/tsv"
  timed "quillane export tsv" "$quillane" export tsv "$work/fiches" "$work/tsv"
done
for run in $(seq "$runs"); do
  rm -f "$work/collection.txt"
  timed "quillane export anki" "$quillane" export anki "$work/fiches" "$work/collection.txt"
done
echo "$(grep -c -v '^#' "$work/collection.txt") notes," \
     "$(du -sm --apparent-size "$work/collection.txt" | cut -f1) MB in one file"
for run in $(seq "$runs"); do
  rm -rf "$work/kvtml"
  timed "quillane export kvtml" "$quillane" export --locales fr,en kvtml "$work/fiches" "$work/kvtml"
done
echo "$(find "$work/kvtml" -name '*.kvtml' | wc -l) KVTML files," \
     "$(du -sm --apparent-size "$work/kvtml" | cut -f1) MB"
[ "$depth" -eq 0 ] || exit 0
for run in $(seq "$runs"); do
  find "$work/kvtml" -name '*.fic' -delete
  timed "quillane convert (the KVTML written)" "$quillane" convert "$work/kvtml"
done
