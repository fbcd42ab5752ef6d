#!/usr/bin/env bash
# export-screenshots.sh [BUILD_DIR] [OUT_DIR]: an export's documents as a browser draws them.
# Generates a small backup, exports it with quellmira-cli, and has headless Chromium draw
# export_index.png (the front page), export_conversation.png (a conversation with a picture in
# it), export_call_history.png (the call history, deleted calls marked) and, from an iOS 17
# backup, export_calendar.png, export_notes.png (the Notes app's store),
# export_safari_bookmarks.png and export_reminders.png into OUT_DIR
# (default BUILD_DIR/screenshots). Builds quellmira-cli and mkbackup first when BUILD_DIR has none.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
out="${2:-$build/screenshots}"
if [ ! -x "$build/bin/quellmira-cli" ] || [ ! -x "$build/bin/mkbackup" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build" --target quellmira-cli mkbackup -j "$(nproc)"
fi
browser="$(command -v chromium || command -v chromium-browser || true)"
if [ -z "$browser" ]; then
  echo "export-screenshots: no Chromium (scripts/install-deps.sh installs it)" >&2
  exit 1
fi
mkdir -p "$out"
out="$(cd "$out" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
"$build/bin/mkbackup" --out "$work/backup" --answer-key "$work/key.json" --profile tiny \
  >/dev/null
# The work folders of the export's engine stay in the temporary folder; a fixed zone keeps the
# pictures alike from machine to machine. The progress is shown only when the export fails.
if ! XDG_DATA_HOME="$work/data" TZ=Europe/Berlin \
  "$build/bin/quellmira-cli" export "$work/backup" "$work/export" >"$work/export.log" 2>&1; then
  cat "$work/export.log" >&2
  exit 1
fi
# The conversation whose first picture comes earliest, so that it shows without scrolling.
conversation="$(python3 - "$work/export" <<'PY'
import glob, os, sys
best = None
for page in sorted(glob.glob(os.path.join(sys.argv[1], "Message", "*", "*.html"))):
    text = open(page, encoding="utf-8").read()
    at = text.find("<img")
    if at >= 0 and (best is None or text.count('class="date"', 0, at) < best[0]):
        best = (text.count('class="date"', 0, at), page)
print(best[1] if best else "")
PY
)"
calls="$(ls "$work/export/CallHistory/"*.html | head -n 1)"
if [ -z "$conversation" ] || [ -z "$calls" ]; then
  echo "export-screenshots: the export holds no conversation with a picture or no call history" >&2
  exit 1
fi
draw() {
  "$browser" --headless --no-sandbox --disable-gpu --disable-background-networking --no-first-run \
    --user-data-dir="$work/profile" --screenshot="$out/$1" --window-size=1200,900 \
    "file://$2" >/dev/null 2>&1
}
# The categories only the iPhone generations have: an iOS 17 backup's calendar and notes.
"$build/bin/mkbackup" --out "$work/era" --answer-key "$work/era.json" --profile tiny --era ios17 \
  >/dev/null
if ! XDG_DATA_HOME="$work/data" TZ=Europe/Berlin "$build/bin/quellmira-cli" export "$work/era" \
  "$work/era-export" --only calendar,notes,safari_bookmarks,reminders >"$work/era-export.log" 2>&1; then
  cat "$work/era-export.log" >&2
  exit 1
fi
draw export_index.png "$work/export/index.html"
for page in "$work/era-export/Calendar/"*.html "$work/era-export/Notes/"*.html \
  "$work/era-export/Safari Bookmarks/"*.html "$work/era-export/Reminders/"*.html; do
  draw "export_$(basename "$(dirname "$page")" | tr 'A-Z ' 'a-z_').png" "$page"
done
draw export_conversation.png "$conversation"
draw export_call_history.png "$calls"
ls "$out"/export_*.png
