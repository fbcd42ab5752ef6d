#!/usr/bin/env bash
# screenshots.sh [BUILD_DIR] [OUT_DIR]: pictures of the desktop program, drawn under Xvfb.
# Writes main_window.png, category_page.png, scan_page.png, assist_menu.png and one
# messagebox_<kind>.png per message box kind into OUT_DIR (default BUILD_DIR/screenshots), and
# the export documents of scripts/export-screenshots.sh.
# Builds the program first when BUILD_DIR has none.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
out="${2:-$build/screenshots}"
if [ ! -x "$build/bin/quellmira" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build" --target quellmira -j "$(nproc)"
fi
mkdir -p "$out"
build="$(cd "$build" && pwd)"
# Show the demo backup when one was generated (scripts/run.sh makes it), never the user's own.
if [ -d "$build/demo/Apple Computer" ]; then
  export XDG_DATA_HOME="$build/demo"
else
  XDG_DATA_HOME="$(mktemp -d)"
  export XDG_DATA_HOME
fi
xvfb-run -a -s "-screen 0 1280x1024x24" "$build/bin/quellmira" --screenshot "$out"
# The export's documents in a browser: a section of their own (scripts/export-screenshots.sh).
bash "$root/scripts/export-screenshots.sh" "$build" "$out"
ls "$out"/*.png
