#!/usr/bin/env bash
# Starts Lexifind on the bundled sample fiches; without a display, or before the
# window is built, the command-line search shows what the window would.
set -euo pipefail
build=${1:-build}
samples="$(cd "$(dirname "$0")/../samples/fiches" && pwd)"
if [ -x "$build/bin/lexifind" ] && [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$build/bin/lexifind"  # opens on the sample fiches by itself
fi
echo "No display: the command-line search over $samples" >&2
exec "$build/bin/quillane" search "${WORD:-chat}" "$samples"
