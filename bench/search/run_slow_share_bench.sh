#!/usr/bin/env bash
# Times `quillane search` against ripgrep over a tree seen through delay_fs, a
# FUSE passthrough that makes each lookup, open, opendir and readdir wait: a
# school's file server as a classroom sees it, where waiting decides, not CPU.
#   bench/search/run_slow_share_bench.sh BIN TREE [MICROSECONDS] [CPUS] [RUNS]
# BIN is the build's bin/ folder (quillane, delay_fs), TREE a tree written by
# make_fiche_tree.py, MICROSECONDS the wait (1000), CPUS a taskset list for both
# sides (all by default). Needs /dev/fuse and the right to mount: without them
# it says so and exits 0.
set -euo pipefail

bin=$(realpath "$1")
tree=$(realpath "$2")
delay=${3:-1000}
cpus=${4:-0-$(($(nproc --all) - 1))}
runs=${5:-5}
rare=zéphyrine

if [ ! -w /dev/fuse ] || [ ! -x "$bin/delay_fs" ]; then
  echo "skipped: no writable /dev/fuse or no $bin/delay_fs (libfuse3)" >&2
  exit 0
fi
work=$(mktemp -d)
mkdir "$work/share" "$work/config"
export XDG_CONFIG_HOME="$work/config"
cleanup() {
  fusermount3 -u "$work/share" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
if ! "$bin/delay_fs" "$tree" "$work/share" "$delay" -o max_threads=128; then
  echo "skipped: cannot mount through FUSE here" >&2
  exit 0
fi

echo "delay ${delay} µs a lookup, open, opendir and readdir; CPUs $cpus; load $(cut -d' ' -f1-3 /proc/loadavg)"
hyperfine --warmup 1 --runs "$runs" --output=pipe --ignore-failure --style basic \
  -n "quillane search, rare word" "taskset -c $cpus $bin/quillane search $rare $work/share" \
  -n "rg -j32 -i -F -c, rare word" \
  "taskset -c $cpus rg -j32 -i -F -c --iglob '*.fic' $rare $work/share"
for command in "$bin/quillane search $rare $work/share" \
  "rg -j32 -i -F -c --iglob *.fic $rare $work/share"; do
  /usr/bin/time -f "peak %M KB: ${command%% *}" taskset -c "$cpus" $command > /dev/null || true
done
