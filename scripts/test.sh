#!/usr/bin/env bash
# Installs what is needed, builds everything with AddressSanitizer and UndefinedBehaviorSanitizer,
# runs every test, then builds the Debian package, checks it, installs it, runs it and removes it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
bash scripts/install-deps.sh
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
bash scripts/build.sh build-test -DQM_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
ctest --test-dir build-test --output-on-failure -j "$(nproc)"
# The Debian package is built, checked, installed and removed while the fuzz targets run, which
# keep one core busy each in turn. Installing needs root (CI runs as root) or sudo.
package=(bash scripts/package.sh)
if [ "$(id -u)" -eq 0 ] || command -v sudo >/dev/null; then
  package+=(--install-test build-test/bin/mkbackup)
fi
if [ -x scripts/fuzz-smoke.sh ]; then
  FUZZ_BUILD_ONLY=1 bash scripts/fuzz-smoke.sh
  mkdir -p build-pkg
  "${package[@]}" >build-pkg/package.log 2>&1 &
  packaging=$!
  fuzzed=0
  bash scripts/fuzz-smoke.sh || fuzzed=$?
  packaged=0
  wait "$packaging" || packaged=$?
  cat build-pkg/package.log
  [ "$fuzzed" -eq 0 ] && [ "$packaged" -eq 0 ]
else
  "${package[@]}"
fi
