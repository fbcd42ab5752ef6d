#!/usr/bin/env bash
# screenshots.sh [BUILD_DIR] [OUT_DIR]: pictures of the desktop program, drawn under Xvfb, in
# English and in German ("_de"): the wizard, the assist menu with its language submenu, the
# password dialog, the scan page during a scan, the finished page on each category of the demo
# backup with its first row in the preview pane (a picture, a conversation's bubbles, a contact
# card, a note), a recover run with one failed file, the print window over a conversation, the
# message boxes, and the live language switch.
# Writes them into OUT_DIR (default BUILD_DIR/screenshots). Builds the program first when
# BUILD_DIR has none, and the demo backup (as scripts/run.sh does) when it is missing. Then the
# export documents of scripts/export-screenshots.sh.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
out="${2:-$build/screenshots}"
if [ ! -x "$build/bin/quellmira" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build" --target quellmira mkbackup -j "$(nproc)"
fi
mkdir -p "$out"
build="$(cd "$build" && pwd)"
# Show the demo backup, never the user's own.
demo="$build/demo"
if [ -x "$build/bin/mkbackup" ] && [ ! -d "$demo/Apple Computer/MobileSync/Backup" ]; then
  ASAN_OPTIONS=detect_leaks=0 "$build/bin/mkbackup" --profile demo --seed 1 \
    --out "$demo/Apple Computer/MobileSync/Backup/00008030-DEMO0000000000000" \
    --answer-key "$demo/answer-key.json" >/dev/null
fi
if [ -d "$build/demo/Apple Computer" ]; then
  export XDG_DATA_HOME="$build/demo"
else
  XDG_DATA_HOME="$(mktemp -d)"
  export XDG_DATA_HOME
fi
xvfb-run -a -s "-screen 0 1280x1024x24" "$build/bin/quellmira" --screenshot "$out"
# The categories only the iPhone generations fill (the calendar with its event card, the Notes
# app's store with its table, locked and Recently Deleted notes, Safari's bookmarks, the
# reminders), from an iOS 17 demo backup: the same tour into OUT_DIR/ios17. A demo backup made
# before the reminders existed is made anew.
era="$build/demo-ios17"
if [ -d "$era/Apple Computer" ] && ! grep -q '"reminders"' "$era/answer-key.json" 2>/dev/null; then
  rm -rf "$era"
fi
if [ -x "$build/bin/mkbackup" ] && [ ! -d "$era/Apple Computer/MobileSync/Backup" ]; then
  ASAN_OPTIONS=detect_leaks=0 "$build/bin/mkbackup" --profile demo --seed 1 --era ios17 \
    --out "$era/Apple Computer/MobileSync/Backup/00008110-DEMO0000000000017" \
    --answer-key "$era/answer-key.json" >/dev/null
fi
if [ -d "$era/Apple Computer" ]; then
  mkdir -p "$out/ios17"
  XDG_DATA_HOME="$era" xvfb-run -a -s "-screen 0 1280x1024x24" "$build/bin/quellmira" \
    --screenshot "$out/ios17"
fi
# The export's documents in a browser: a section of their own (scripts/export-screenshots.sh).
bash "$root/scripts/export-screenshots.sh" "$build" "$out"
ls "$out"/*.png
