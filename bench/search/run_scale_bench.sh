#!/usr/bin/env bash
# Times `quillane search` against ripgrep on the trees of the scale goals, each
# written under WORK_FOLDER by make_fiche_tree.py and removed after its run:
#   big        one UTF-16LE fiche of about 200 MB (2.7 million entries a side)
#   5mb        200 fiches of about 5 MB
#   million    1,000,000 small fiches (about 10 entries; hours to write, so only
#              when asked for)
#   bench/search/run_scale_bench.sh BIN WORK_FOLDER [RUNS] [TREE...]
# BIN is the build's bin/ folder; TREE defaults to "big 5mb". Every row goes
# through run_search_bench.sh: medians, ratios and peak memory.
set -euo pipefail

bin=$1
work=$2
runs=${3:-10}
shift $(($# < 3 ? $# : 3))
trees=("$@")
[ ${#trees[@]} -gt 0 ] || trees=(big 5mb)
here=$(dirname "$(realpath "$0")")

for name in "${trees[@]}"; do
  case $name in
    big) options=(--fiches 1 --entries 2700000 --hidden-every 0) ;;
    5mb) options=(--fiches 200 --entries 66000 --fiches-per-folder 20) ;;
    million) options=(--fiches 1000000 --entries 10 --fiches-per-folder 200) ;;
    *) echo "unknown tree: $name" >&2; exit 2 ;;
  esac
  tree="$work/quillane-scale-$name"
  python3 "$here/make_fiche_tree.py" "$tree" "${options[@]}"
  echo "== $name"
  "$here/run_search_bench.sh" "$bin" "$tree" "$runs" || true
  rm -rf "$tree"
done
