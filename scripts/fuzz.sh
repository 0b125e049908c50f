#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer and UndefinedBehaviorSanitizer) into build-fuzz/,
# apart from the normal build, and runs them all at once, each for the given number of seconds (default
# 60), starting from the seed corpora in tests/fuzz/corpus/. Beside them runs the controls' monkey, built
# with the same sanitizers, with more steps than in the normal tests (MONKEY_STEPS, default 1000 a
# control). A crash, a sanitizer report or a failed check fails the script; what the fuzzer found is kept
# in build-fuzz/artifacts/.
#
#     scripts/fuzz.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
case "$seconds" in '' | *[!0-9]*) echo "usage: scripts/fuzz.sh [SECONDS]" >&2; exit 2 ;; esac

scripts/install-deps.sh
scripts/install-packages.sh clang-14 libclang-rt-14-dev

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B build-fuzz -G Ninja -DKARDIMO_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++-14 \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}"
cmake --build build-fuzz -j "$(nproc)"

targets=(fuzz_frames fuzz_inifile fuzz_numbers)
mkdir -p build-fuzz/artifacts build-fuzz/logs
pids=()
for target in "${targets[@]}"; do
    # New inputs go to a working corpus of the build; the seeds in the repo stay as they are.
    work="build-fuzz/corpus/$target"
    mkdir -p "$work"
    "build-fuzz/tests/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="build-fuzz/artifacts/$target-" \
        "$work" "tests/fuzz/corpus/$target" >"build-fuzz/logs/$target.log" 2>&1 &
    pids+=($!)
done

# The monkey: the first sanitizer report ends it with a failure. Here it looks for memory errors and
# undefined behaviour, and for a slow step: its bound is CPU time of the monkey's thread, so the fuzzers
# beside it do not count, and 10 s leaves room for the sanitizers' slowness (a few times the normal build's,
# whose steps take milliseconds) while a step that costs seconds in the normal build fails here as well.
mkdir -p build-fuzz/runtime && chmod 700 build-fuzz/runtime
QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$PWD/build-fuzz/runtime" \
    ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=1 \
    UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    KARDIMO_MONKEY_STEPS="${MONKEY_STEPS:-1000}" KARDIMO_MONKEY_STEP_MS=10000 \
    build-fuzz/tests/fuzz/controls_monkey >build-fuzz/logs/controls_monkey.log 2>&1 &
monkey=$!

failed=0
for i in "${!targets[@]}"; do
    if wait "${pids[$i]}"; then
        echo "${targets[$i]}: $(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "build-fuzz/logs/${targets[$i]}.log" || true)"
    else
        failed=1
        echo "${targets[$i]} FAILED; the end of its log:" >&2
        tail -n 60 "build-fuzz/logs/${targets[$i]}.log" >&2
    fi
done
if wait "$monkey"; then
    echo "controls_monkey: passed"
    grep -E '^QINFO.*(seed|steps in)' build-fuzz/logs/controls_monkey.log || true
else
    failed=1
    echo "controls_monkey FAILED; the end of its log:" >&2
    tail -n 80 build-fuzz/logs/controls_monkey.log >&2
fi
exit "$failed"
