#!/usr/bin/env bash
# Builds every libFuzzer target with clang (ASan + UBSan) and runs each for a bounded time from
# its committed seed corpus (fuzz/corpus/<target>/). Any crash, leak, out-of-memory or time-out
# fails the run, as does a target in fuzz/ without a program.
# FUZZ_TOTAL_SECONDS (default 150) is shared among the targets, at least 5 seconds each;
# FUZZ_SECONDS sets the time per target instead. FUZZ_BUILD names the build folder; with
# FUZZ_BUILD_ONLY=1 the targets are built and not run.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
ls fuzz/fuzz_*.cpp >/dev/null 2>&1 || { echo "fuzz: no targets"; exit 0; }
build="${FUZZ_BUILD:-build-fuzz}"
CC=clang CXX=clang++ bash scripts/build.sh "$build" -DQM_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
if [ "${FUZZ_BUILD_ONLY:-0}" = 1 ]; then exit 0; fi
names=()
for src in fuzz/fuzz_*.cpp; do names+=("$(basename "$src" .cpp)"); done
total="${FUZZ_TOTAL_SECONDS:-150}"
seconds="${FUZZ_SECONDS:-$(( total / ${#names[@]} > 5 ? total / ${#names[@]} : 5 ))}"
# Memory goes back to the system only at exit: a release stalled by a busy machine would look
# like a hang of the input being run.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}allocator_release_to_os_interval_ms=-1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
passed=0
failed=0
for name in "${names[@]}"; do
  bin="$build/fuzz-bin/$name"
  if [ ! -x "$bin" ]; then
    echo "fuzz $name: FAILED (no program $bin)"
    failed=$((failed + 1))
    continue
  fi
  corpus="$work/$name"
  mkdir -p "$corpus"
  if [ -d "fuzz/corpus/$name" ]; then cp -r "fuzz/corpus/$name/." "$corpus/"; fi
  dict=()
  if [ -f "fuzz/$name.dict" ]; then dict=(-dict="fuzz/$name.dict"); fi
  if "$bin" "$corpus" "${dict[@]}" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2048 \
       -artifact_prefix="$work/$name-" -print_final_stats=1 >"$work/$name.log" 2>&1; then
    runs="$(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$work/$name.log" | grep -o '[0-9]*$' || true)"
    cov="$(grep -E '^#[0-9]+' "$work/$name.log" | tail -1 | grep -o 'cov: [0-9]* ft: [0-9]*' || true)"
    echo "fuzz $name: ${runs:-?} runs, ${cov:-no coverage line}, ok"
    passed=$((passed + 1))
  else
    echo "fuzz $name: FAILED"
    tail -60 "$work/$name.log"
    for artifact in "$work/$name-"*; do
      [ -f "$artifact" ] && echo "reproducer: $(basename "$artifact") ($(wc -c <"$artifact") bytes)," \
        "base64: $(head -c 3000 "$artifact" | base64 -w0)"
    done
    failed=$((failed + 1))
  fi
done
echo "fuzz: $passed passed, $failed failed (${seconds}s each)"
[ "$failed" -eq 0 ]
