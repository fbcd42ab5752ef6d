#!/usr/bin/env bash
# package.sh [--install-test MKBACKUP]: builds the Debian package and checks it.
#
# The package is built in build-pkg/ (PKG_BUILD sets another folder) from a lean configuration:
# the shipped programs only, optimised with Debian's hardening flags, without sanitizers, tests or
# the backup generator. Checks: lintian reports no error, desktop-file-validate and
# appstreamcli validate pass, man renders both manual pages without a warning, and the package
# depends on the libraries the programs use and on mplayer.
#
# With --install-test (as root or through sudo) the package is installed with apt-get, the
# installed programs run on a backup written by the generator MKBACKUP (version, list, scan,
# export with its templates), the desktop program draws its first page under Xvfb (screenshots in
# build-pkg/screenshots/), and the package is removed again, leaving no file and no package behind.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
build="${PKG_BUILD:-$root/build-pkg}"
mkbackup=""
if [ "${1:-}" = "--install-test" ]; then
  mkbackup="$(cd "$(dirname "$2")" && pwd)/$(basename "$2")"
fi
started=$SECONDS

fail() {
  echo "package: FAILED: $*" >&2
  exit 1
}

# ---- build ---------------------------------------------------------------------------------------
# Debian's flags, without debug information (the programs are stripped). GCC 12 warns falsely
# of overlapping copies in std::string assignments at -O2 (its bug 105329).
cflags="$(dpkg-buildflags --get CXXFLAGS | sed 's/\(^\| \)-g\( \|$\)/ /') $(dpkg-buildflags --get CPPFLAGS)"
cflags="$cflags -Wno-restrict"
ldflags="$(dpkg-buildflags --get LDFLAGS) -Wl,-z,now"
bash scripts/build.sh "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
  -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" -DCMAKE_CXX_FLAGS="$cflags" -DCMAKE_C_FLAGS="$cflags" \
  -DCMAKE_EXE_LINKER_FLAGS="$ldflags" -DQM_SANITIZE=OFF -DQM_TESTS=OFF -DQM_BENCH=OFF \
  -DQM_DEV_TOOLS=OFF -DQM_GUI=ON
rm -f "$build"/quellmira_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb="$(ls "$build"/quellmira_*.deb)"
version="$(dpkg-deb -f "$deb" Version)"
echo "package: built $(basename "$deb") ($(du -k "$deb" | cut -f1) KiB) in $((SECONDS - started)) s"

# ---- check the package's files -----------------------------------------------------------------
checked=$SECONDS
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
lintian --fail-on error --tag-display-limit 0 "$deb" >"$work/lintian.txt" 2>&1 ||
  { cat "$work/lintian.txt"; fail "lintian reports an error"; }
sed 's/^/package: lintian: /' "$work/lintian.txt"
dpkg-deb -x "$deb" "$work/root"
desktop-file-validate "$work/root/usr/share/applications/quellmira.desktop" ||
  fail "desktop-file-validate"
appstreamcli validate --no-net "$work"/root/usr/share/metainfo/*.metainfo.xml >"$work/as.txt" 2>&1 ||
  { cat "$work/as.txt"; fail "appstreamcli validate"; }
for page in quellmira quellmira-cli; do
  file="$work/root/usr/share/man/man1/$page.1.gz"
  LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$file" >"$work/$page.txt" 2>"$work/$page.err" ||
    fail "man cannot render $page(1)"
  if [ -s "$work/$page.err" ]; then cat "$work/$page.err"; fail "man warns about $page(1)"; fi
  grep -q "EXIT STATUS" "$work/$page.txt" || fail "$page(1) has no EXIT STATUS"
done
depends="$(dpkg-deb -f "$deb" Depends)"
for needed in libqt6widgets6 libqt6svg6 libsqlite3-0 libssl3 libplist3 mplayer; do
  [[ "$depends" == *"$needed"* ]] || fail "the package does not depend on $needed: $depends"
done
echo "package: lintian, desktop-file-validate, appstreamcli and man pass ($((SECONDS - checked)) s)"
echo "package: Depends: $depends"
if [ -z "$mkbackup" ]; then
  echo "package: $deb"
  exit 0
fi

# ---- install, run, remove ------------------------------------------------------------------------
installed=$SECONDS
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
apt_get() { $SUDO env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 "$@"; }
dpkg-query -W -f='${Package}\n' | sort >"$work/packages.before"
# The package's paths that exist before it is installed (folders shared with other packages).
dpkg-deb --fsys-tarfile "$deb" | tar -t | sed 's|^\./|/|; s|/$||' | grep -v '^$' >"$work/paths"
while read -r path; do
  if [ -e "$path" ] || [ -L "$path" ]; then echo "$path"; fi
done <"$work/paths" >"$work/paths.before"
apt_get install -y -qq "$deb" >"$work/install.txt" 2>&1 || { cat "$work/install.txt"; fail "apt-get install"; }

remove() {
  apt_get purge -y -qq quellmira >/dev/null 2>&1 || true
}
trap 'remove; rm -rf "$work"' EXIT

[ "$(quellmira-cli --version)" = "quellmira-cli ${version%-*}" ] || fail "quellmira-cli --version"
[ "$(quellmira --version)" = "quellmira ${version%-*}" ] || fail "quellmira --version"
[ "$(readlink -f /usr/bin/quellmira)" = /usr/lib/quellmira/quellmira ] || fail "bin/quellmira link"

# The installed desktop program draws on the X server of xvfb-run, not offscreen.
unset QT_QPA_PLATFORM

# A generated backup in a private application-data folder.
export XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/run"
mkdir -p -m 0700 "$XDG_RUNTIME_DIR"
backup="$XDG_DATA_HOME/Apple Computer/MobileSync/Backup/00008030-PACKAGE00000001"
# The generator may be a sanitized test build; its own leaks are not the package's concern.
ASAN_OPTIONS=detect_leaks=0 "$mkbackup" --profile tiny --seed 7 --out "$backup" \
  --answer-key "$work/key.json" >/dev/null
quellmira-cli list | grep -qF "$backup" || fail "quellmira-cli list does not show the backup"
quellmira-cli scan "$backup" --json "$work/scan.json" >"$work/scan.txt" 2>&1 ||
  { cat "$work/scan.txt"; fail "quellmira-cli scan"; }
python3 - "$work/scan.json" <<'EOF' || fail "the scan found nothing"
import json, sys
scan = json.load(open(sys.argv[1]))
messages = sum(len(chat["messages"]) for chat in scan["messages"])
assert scan["result"] == 0 and messages > 0 and scan["contacts"] and scan["camera_roll"], scan["result"]
EOF
quellmira-cli export "$backup" "$work/export" --only messages,contacts >"$work/export.txt" 2>&1 ||
  { cat "$work/export.txt"; fail "quellmira-cli export"; }
page="$(find "$work/export" -name '*.html' | head -1)"
[ -n "$page" ] || fail "the export holds no HTML document"
grep -q '<meta name="viewport"' "$page" || fail "the exported document was not built from its template"
if grep -q '{|' "$page"; then fail "the exported document holds an unfilled template field"; fi

# The desktop program: its first page, and a backup folder given on the command line (step 2).
shots="$build/screenshots"
mkdir -p "$shots"
IMPORT="$(command -pv import)" CONVERT="$(command -pv convert)"
export IMPORT CONVERT
cat >"$work/shoot.sh" <<'EOF'
# shoot.sh PNG LOG [ARGS...]: starts the installed desktop program, waits until it has drawn its
# window, and shoots the screen. Fails when the program ends by itself or draws nothing.
png="$1" log="$2"
shift 2
quellmira "$@" >"$log" 2>&1 &
pid=$!
drawn=0
for _ in $(seq 60); do
  sleep 0.5
  kill -0 "$pid" 2>/dev/null || exit 3
  "$IMPORT" -window root "$png" 2>/dev/null || continue
  if [ "$("$CONVERT" "$png" -format %k info:)" -gt 64 ]; then drawn=1; break; fi
done
sleep 1  # the page settles
"$IMPORT" -window root "$png"
kill -0 "$pid" 2>/dev/null || exit 3
kill "$pid"
wait "$pid" || true
[ "$drawn" = 1 ]
EOF
shoot() {  # shoot NAME [ARGS...]
  local name="$1"
  shift
  xvfb-run -a -s "-screen 0 1280x1024x24" bash "$work/shoot.sh" "$shots/$name.png" \
    "$work/$name.log" "$@" || { cat "$work/$name.log"; fail "the installed desktop program ($name)"; }
}
shoot installed_first_page
shoot installed_backup_folder "$backup"
echo "package: installed programs ran; screenshots: $shots/installed_first_page.png," \
  "$shots/installed_backup_folder.png"

remove
trap 'rm -rf "$work"' EXIT
if dpkg-query -W -f='${Status}' quellmira 2>/dev/null | grep -q 'ok installed'; then
  fail "quellmira is still installed"
fi
dpkg-query -W -f='${Package}\n' | sort >"$work/packages.after"
added="$(comm -13 "$work/packages.before" "$work/packages.after" | tr '\n' ' ')"
if [ -n "$added" ]; then  # dependencies that the set-up had not installed
  echo "package: removing the packages it pulled in: $added"
  # shellcheck disable=SC2086
  apt_get purge -y -qq $added >/dev/null 2>&1 || fail "apt-get purge $added"
  dpkg-query -W -f='${Package}\n' | sort >"$work/packages.after"
fi
cmp -s "$work/packages.before" "$work/packages.after" || fail "the installed packages changed"
while read -r path; do
  if { [ -e "$path" ] || [ -L "$path" ]; } && ! grep -qxF "$path" "$work/paths.before"; then
    fail "left behind after removal: $path"
  fi
done <"$work/paths"
echo "package: installed, ran and removed without a trace ($((SECONDS - installed)) s)"
echo "package: $deb ($((SECONDS - started)) s in all)"
