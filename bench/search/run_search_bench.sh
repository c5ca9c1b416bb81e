#!/usr/bin/env bash
# Times `quillane search` against ripgrep and a plain read over one fiche tree.
# Every command's output goes through a pipe, as a script reading it would take it.
#   bench/search/run_search_bench.sh BIN TREE [RUNS]
# BIN is the build's bin/ folder (quillane and read_fiches), TREE a tree written
# by make_fiche_tree.py. Prints the median of each command and its ratio to the
# plain read and to `rg -i -F -j1`, then the peak memory of quillane.
set -euo pipefail

bin=$(realpath "$1")
quillane=$bin/quillane
tree=$(realpath "$2")
runs=${3:-10}
rare=zéphyrine
common=maison

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/config"  # no user settings: windows-1252
export XDG_CONFIG_HOME="$work/config"

# The files both tools read: every *.fic outside hidden folders.
find "$tree" -name '.*' -prune -o -type f -iname '*.fic' -print0 > "$work/fiches"
printf '%s fiches, %s\n' "$(tr -cd '\0' < "$work/fiches" | wc -c)" \
  "$(du -sh --apparent-size "$tree" | cut -f1)"

rg_glob=(--iglob '*.fic')
hyperfine --warmup 2 --runs "$runs" --output=pipe --ignore-failure --style basic \
  --export-json "$work/times.json" \
  -n "read" "$bin/read_fiches $work/fiches" \
  -n "quillane search, rare word" "$quillane search $rare $tree" \
  -n "rg -i -F -j1, rare word" "rg -i -F -j1 ${rg_glob[*]} $rare $tree" \
  -n "rg -i -F, rare word" "rg -i -F ${rg_glob[*]} $rare $tree" \
  -n "quillane search, common word" "$quillane search $common $tree" \
  -n "rg -i -F, common word" "rg -i -F ${rg_glob[*]} $common $tree" > /dev/null

python3 - "$work/times.json" <<'PY'
import json, sys
results = json.load(open(sys.argv[1]))["results"]
median = {r["command"]: r["median"] for r in results}
read, rg1 = median["read"], median["rg -i -F -j1, rare word"]
print(f"| {'command':<30} | median (s) | / read | / rg -j1 |")
print(f"|{'-' * 32}|-----------:|-------:|---------:|")
for name, m in median.items():
    print(f"| {name:<30} | {m:10.3f} | {m / read:6.2f} | {m / rg1:8.2f} |")
common, rare = median["quillane search, common word"], median["quillane search, rare word"]
print(f"common word / rare word (quillane): {common / rare:.2f}")
PY

for word in "$rare" "$common"; do
  /usr/bin/time -f "peak memory, quillane search $word: %M KB" \
    "$quillane" search "$word" "$tree" > /dev/null
done
printf 'results: rare %s, common %s\n' \
  "$("$quillane" search "$rare" "$tree" | tail -1 | cut -d' ' -f1)" \
  "$("$quillane" search "$common" "$tree" | tail -1 | cut -d' ' -f1)"
