#!/bin/sh
# Times `quillane export` of 50,000 fiches (to KVTML 2 and to tab-separated
# text) against `quillane convert` of the same 50,000 fiches' worth of KVTML:
# the files that the KVTML export wrote, converted back in one folder. Each
# command runs RUNS times (default 3) under /usr/bin/time -v, from an empty
# output folder or from the KVTML files alone; no fsync. Goal: export at most as
# slow as the conversion.
#
#   bench/export/run.sh [QUILLANE] [WORK_FOLDER]
#
# QUILLANE defaults to build/bin/quillane; WORK_FOLDER (created, then removed)
# to a new folder under ${TMPDIR:-/tmp}. FICHES and ENTRIES set the number of
# fiches (default 50000) and their entries on average (default 40).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
quillane=$(realpath "${1:-$here/../../build/bin/quillane}")
work=${2:-$(mktemp -d "${TMPDIR:-/tmp}/quillane-bench-export.XXXXXX")}
runs=${RUNS:-3}
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT

# One flat folder, so that the conversion, which reads one folder, takes them all.
python3 "$here/../search/make_fiche_tree.py" "$work/fiches" --fiches "${FICHES:-50000}" \
  --fiches-per-folder "${FICHES:-50000}" --depth 0 --entries "${ENTRIES:-40}"
echo "$(find "$work/fiches" -maxdepth 1 -iname '*.fic' | wc -l) fiches outside hidden folders," \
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
  rm -rf "$work/kvtml"
  timed "quillane export kvtml" "$quillane" export --locales fr,en kvtml "$work/fiches" "$work/kvtml"
done
echo "$(find "$work/kvtml" -name '*.kvtml' | wc -l) KVTML files," \
     "$(du -sm --apparent-size "$work/kvtml" | cut -f1) MB"
for run in $(seq "$runs"); do
  find "$work/kvtml" -name '*.fic' -delete
  timed "quillane convert (the KVTML written)" "$quillane" convert "$work/kvtml"
done
