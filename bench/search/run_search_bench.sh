#!/usr/bin/env bash
# Times `quillane search` against ripgrep and a plain read over one fiche tree.
# Every command's output goes through a pipe, as a script reading it would take it.
#   bench/search/run_search_bench.sh BIN TREE [RUNS]
# BIN is the build's bin/ folder (quillane and read_fiches), TREE a tree written
# by make_fiche_tree.py. Prints the median of each command, its ratio to the
# plain read (one thread; "read, two threads" is the two-core floor) and to
# `rg -i -F -j1`, and its peak memory; the anchor of the common word and of the
# single letter "e" (millions of results) is
# `rg -i -F -N --with-filename WORD TREE | LC_ALL=C sort -u`, which gives one line
# per distinct result as quillane does (in byte order).
set -euo pipefail

bin=$(realpath "$1")
quillane=$bin/quillane
tree=$(realpath "$2")
runs=${3:-10}
rare=zéphyrine
common=maison
letter=e

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/config"  # no user settings: windows-1252
export XDG_CONFIG_HOME="$work/config"

# The files both tools read: every *.fic outside hidden folders.
find "$tree" -name '.*' -prune -o -type f -iname '*.fic' -print0 > "$work/fiches"
printf '%s fiches, %s\n' "$(tr -cd '\0' < "$work/fiches" | wc -c)" \
  "$(du -sh --apparent-size "$tree" | cut -f1)"

rg_glob=(--iglob '*.fic')
names=("read" "read, two threads" "quillane search, rare word" "rg -i -F -j1, rare word"
       "rg -i -F, rare word"
       "quillane search, common word" "rg -i -F, common word" "rg -i -F | sort -u, common word"
       "quillane search, letter e" "rg -i -F | sort -u, letter e")
commands=("$bin/read_fiches $work/fiches"
          "$bin/read_fiches $work/fiches 2"
          "$quillane search $rare $tree"
          "rg -i -F -j1 ${rg_glob[*]} $rare $tree"
          "rg -i -F ${rg_glob[*]} $rare $tree"
          "$quillane search $common $tree"
          "rg -i -F ${rg_glob[*]} $common $tree"
          "rg -i -F -N --with-filename ${rg_glob[*]} $common $tree | LC_ALL=C sort -u"
          "$quillane search $letter $tree"
          "rg -i -F -N --with-filename ${rg_glob[*]} $letter $tree | LC_ALL=C sort -u")
arguments=()
for i in "${!names[@]}"; do arguments+=(-n "${names[$i]}" "${commands[$i]}"); done
hyperfine --warmup 3 --runs "$runs" --output=pipe --ignore-failure --style basic \
  --export-json "$work/times.json" "${arguments[@]}" > /dev/null

# Peak memory of each row: the largest resident set of any process of the command.
for i in "${!names[@]}"; do
  /usr/bin/time -f "%M" -o "$work/peak" sh -c "${commands[$i]} > /dev/null" || true
  printf '%s\t%s\n' "${names[$i]}" "$(cat "$work/peak")" >> "$work/peaks"
done

# The bytes each common-word row prints, for its peak memory against them.
common_bytes=$("$quillane" search "$common" "$tree" | wc -c)
letter_bytes=$("$quillane" search "$letter" "$tree" | wc -c)

python3 - "$work/times.json" "$work/peaks" "$common_bytes" "$letter_bytes" <<'PY'
import json, sys
results = json.load(open(sys.argv[1]))["results"]
median = {r["command"]: r["median"] for r in results}
peak = dict(line.rstrip("\n").split("\t") for line in open(sys.argv[2]))
read, rg1 = median["read"], median["rg -i -F -j1, rare word"]
print(f"| {'command':<32} | median (s) | / read | / rg -j1 | peak memory (MiB) |")
print(f"|{'-' * 34}|-----------:|-------:|---------:|------------------:|")
for name, m in median.items():
    print(f"| {name:<32} | {m:10.3f} | {m / read:6.2f} | {m / rg1:8.2f} | "
          f"{int(peak[name]) / 1024:17.0f} |")
common, rare = median["quillane search, common word"], median["quillane search, rare word"]
print(f"common word / rare word (quillane): {common / rare:.2f}")
print(f"rare word / rg -i -F: {rare / median['rg -i -F, rare word']:.2f}")
print(f"rare word / read, two threads: {rare / median['read, two threads']:.2f}")
print(f"common word / rg -i -F | sort -u: {common / median['rg -i -F | sort -u, common word']:.2f}")
letter = median["quillane search, letter e"]
print(f"letter e / rg -i -F | sort -u: {letter / median['rg -i -F | sort -u, letter e']:.2f}")
for row, printed in (("common word", sys.argv[3]), ("letter e", sys.argv[4])):
    kib = int(peak[f"quillane search, {row}"])
    print(f"{row}: peak {kib * 1024 / 1e6:.1f} MB for {int(printed) / 1e6:.1f} MB printed, "
          f"{kib * 1024 / int(printed):.2f} times")
PY

printf 'results: rare %s, common %s, letter e %s\n' \
  "$("$quillane" search "$rare" "$tree" | tail -1 | cut -d' ' -f1)" \
  "$("$quillane" search "$common" "$tree" | tail -1 | cut -d' ' -f1)" \
  "$("$quillane" search "$letter" "$tree" | tail -1 | cut -d' ' -f1)"
