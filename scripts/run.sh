#!/usr/bin/env bash
# Installs what is needed, builds the program and runs it. Without a backup of your own, a demo
# backup is generated and shown.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
bash scripts/install-deps.sh
bash scripts/build.sh build -DCMAKE_BUILD_TYPE=Release
bin="$root/build/bin"

# The demo: a generated backup under a private application-data folder.
demo="$root/build/demo"
if [ -x "$bin/mkbackup" ] && [ ! -d "$demo/Apple Computer/MobileSync/Backup" ]; then
  "$bin/mkbackup" --profile demo --seed 1 \
    --out "$demo/Apple Computer/MobileSync/Backup/00008030-DEMO0000000000000" \
    --answer-key "$demo/answer-key.json" >/dev/null
fi
own_root="${XDG_DATA_HOME:-$HOME/.local/share}/Apple Computer/MobileSync/Backup"
if [ ! -d "$own_root" ] && [ -d "$demo" ]; then
  export XDG_DATA_HOME="$demo"
fi

if [ -x "$bin/quellmira" ] && { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; }; then
  exec "$bin/quellmira" "$@"
fi
echo "No display: showing the backups from the command line (for the desktop program run"
echo "  xvfb-run -a build/bin/quellmira   or set DISPLAY)."
"$bin/quellmira-cli" list
first="$("$bin/quellmira-cli" list --json | python3 -c 'import json,sys; b=json.load(sys.stdin); print(b[0]["folder"] if b else "")')"
if [ -n "$first" ] && "$bin/quellmira-cli" --help 2>/dev/null | grep -q ' scan'; then
  "$bin/quellmira-cli" scan "$first"
fi
