#!/usr/bin/env bash
# Times the inputs crafted against libstdc++'s fixed text hash beside their
# controls of the same shape (make_hash_flood.py): `search zq` over the tree of
# 6,000 fiches whose entries' hashes share one band of the sort's entry table,
# `search zq` and `export anki` of the fiche of 100,000 terms sharing one hash,
# `export anki` of the 30,000 fiches whose titles share one hash.
#   bench/search/run_hash_flood_bench.sh QUILLANE [QUILLANE...]
# Each build runs every row in one hyperfine call, pinned to CPUS (default 0,1),
# RUNS times (default 3; a crafted row of a build without keyed hashing takes
# close to a minute a run). Prints each median and its ratio to the control
# (must: at most 2), the peak memory, and whether every build's output of a row
# is the same bytes as the first build's. WORK (default: a new folder, removed
# after) keeps the inputs between calls.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
cpus=${CPUS:-0,1}
runs=${RUNS:-3}
if [ -n "${WORK:-}" ]; then
  work=$WORK
  mkdir -p "$work"
else
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
fi
mkdir -p "$work/config"  # no user settings
export XDG_CONFIG_HOME="$work/config"

for shape in tree fiche titles; do
  [ -d "$work/$shape" ] || python3 "$here/make_hash_flood.py" "$shape" "$work/$shape"
  [ -d "$work/$shape-control" ] ||
    python3 "$here/make_hash_flood.py" "$shape" "$work/$shape-control" --control
done

names=("search, tree control" "search, tree crafted" "search, fiche control"
       "search, fiche crafted" "export anki, fiche control" "export anki, fiche crafted"
       "export anki, titles control" "export anki, titles crafted")
row_command() {  # QUILLANE ROW OUTPUT
  case $2 in
    0) echo "$1 search zq $work/tree-control" ;;
    1) echo "$1 search zq $work/tree" ;;
    2) echo "$1 search zq $work/fiche-control" ;;
    3) echo "$1 search zq $work/fiche" ;;
    4) echo "rm -f $3; $1 export anki $work/fiche-control $3" ;;
    5) echo "rm -f $3; $1 export anki $work/fiche $3" ;;
    6) echo "rm -f $3; $1 export anki $work/titles-control $3" ;;
    7) echo "rm -f $3; $1 export anki $work/titles $3" ;;
  esac
}

echo "load: $(uptime | sed 's/.*load/load/')"
build=0
for quillane in "$@"; do
  quillane=$(realpath "$quillane")
  arguments=()
  for i in "${!names[@]}"; do
    arguments+=(-n "${names[$i]}" "$(row_command "$quillane" "$i" "$work/anki-$build-$i.txt")")
  done
  taskset -c "$cpus" hyperfine --runs "$runs" --output=pipe --style basic \
    --export-json "$work/times-$build.json" "${arguments[@]}" > /dev/null
  : > "$work/peaks-$build"
  for i in "${!names[@]}"; do
    command=$(row_command "$quillane" "$i" "$work/anki-$build-$i.txt")
    taskset -c "$cpus" /usr/bin/time -f "%M" -o "$work/peak" sh -c "$command > $work/out-$build-$i"
    [ "$i" -lt 4 ] || cp "$work/anki-$build-$i.txt" "$work/out-$build-$i"
    printf '%s\t%s\t%s\n' "${names[$i]}" "$(cat "$work/peak")" \
      "$(cmp -s "$work/out-0-$i" "$work/out-$build-$i" && echo same || echo DIFFERENT)" \
      >> "$work/peaks-$build"
  done
  echo "$quillane (load: $(uptime | sed 's/.*load average: //'))"
  python3 - "$work/times-$build.json" "$work/peaks-$build" <<'PY'
import json, sys
median = {r["command"]: r["median"] for r in json.load(open(sys.argv[1]))["results"]}
rows = [line.rstrip("\n").split("\t") for line in open(sys.argv[2])]
print(f"| {'row':<28} | median (s) | / control | peak (MiB) | output |")
print(f"|{'-' * 30}|-----------:|----------:|-----------:|--------|")
for name, peak, same in rows:
    control = median[name.replace("crafted", "control")]
    print(f"| {name:<28} | {median[name]:10.3f} | {median[name] / control:9.2f} | "
          f"{int(peak) / 1024:10.0f} | {same} |")
PY
  build=$((build + 1))
done
