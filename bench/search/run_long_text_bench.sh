#!/usr/bin/env bash
# Times `quillane search` of two builds side by side on the trees of long texts,
# each written under WORK_FOLDER by make_long_text_tree.py and removed after its run:
#   titles200k  1,000 fiches with 200,000-character titles, one result each
#   titles50k   2,000 fiches with 50,000-character titles, two results each
#   lines40k    5,000 distinct 40,000-character matching lines
#   bench/search/run_long_text_bench.sh QUILLANE OTHER_QUILLANE WORK_FOLDER [RUNS] [TREE...]
# Both commands run pinned to the CPUs of $CPUS (default 0,1) in one hyperfine
# call; prints each one's mean time and its peak memory (largest resident set).
set -euo pipefail

quillane=$(realpath "$1")
other=$(realpath "$2")
work=$3
runs=${4:-5}
shift $(($# < 4 ? $# : 4))
trees=("$@")
[ ${#trees[@]} -gt 0 ] || trees=(titles200k titles50k lines40k)
cpus=${CPUS:-0,1}
here=$(dirname "$(realpath "$0")")
config=$(mktemp -d)
trap 'rm -rf "$config"' EXIT
export XDG_CONFIG_HOME=$config  # no user settings: windows-1252

for name in "${trees[@]}"; do
  case $name in
    titles200k) options=(--fiches 1000 --title-length 200000 --results 1) ;;
    titles50k) options=(--fiches 2000 --title-length 50000 --results 2) ;;
    lines40k) options=(--fiches 5000 --line-length 40000 --results 1) ;;
    *) echo "unknown tree: $name" >&2; exit 2 ;;
  esac
  tree="$work/quillane-long-$name"
  python3 "$here/make_long_text_tree.py" "$tree" "${options[@]}"
  echo "== $name ($(du -sh --apparent-size "$tree" | cut -f1)), load: $(cut -d' ' -f1-3 /proc/loadavg)"
  hyperfine --warmup 1 --runs "$runs" --output=pipe --style basic \
    -n "$quillane" "taskset -c $cpus $quillane search wyw $tree" \
    -n "$other" "taskset -c $cpus $other search wyw $tree"
  for bin in "$quillane" "$other"; do
    peak=$( { /usr/bin/time -f '%M' taskset -c "$cpus" "$bin" search wyw "$tree" > /dev/null; } 2>&1)
    echo "peak $bin: $((peak / 1024)) MiB"
  done
  rm -rf "$tree"
done
