#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer and UndefinedBehaviorSanitizer) into build-fuzz/,
# apart from the normal build, and runs them all at once for the given number of seconds (default 60),
# starting from the seed corpora in tests/fuzz/corpus/. Beside them runs the controls' monkey, built with
# the same sanitizers, for the same time: a short first round measures how fast its steps go on this
# machine, and a second round takes as many steps a control as fit in the time left. SECONDS thus bounds
# the whole run after the build (give MONKEY_STEPS to run that many steps a control instead, however long
# they take). A crash, a sanitizer report or a failed check fails the script; what the fuzzer found is
# kept in build-fuzz/artifacts/.
#
#     scripts/fuzz.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
case "$seconds" in '' | *[!0-9]* | 0*) echo "usage: scripts/fuzz.sh [SECONDS]" >&2; exit 2 ;; esac

scripts/install-deps.sh
scripts/install-packages.sh clang-14 libclang-rt-14-dev

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B build-fuzz -G Ninja -DKARDIMO_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++-14 \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}"
cmake --build build-fuzz -j "$(nproc)"

run_started=$(date +%s%N)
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
monkey_log=build-fuzz/logs/controls_monkey.log
monkey_round() {
    QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$PWD/build-fuzz/runtime" \
    ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=1 \
    UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    KARDIMO_MONKEY_STEPS="$1" KARDIMO_MONKEY_STEP_MS=10000 \
    build-fuzz/tests/fuzz/controls_monkey >>"$monkey_log" 2>&1
}
# The steps of the first round, which measures the pace of the steps beside the fuzzers.
calibration_steps=10
: >"$monkey_log"
(
    if [ -n "${MONKEY_STEPS:-}" ]; then
        monkey_round "$MONKEY_STEPS"
        exit
    fi
    monkey_round "$calibration_steps"
    now=$(date +%s%N)
    took_ms=$(( (now - run_started) / 1000000 ))
    left_ms=$(( seconds * 1000 - took_ms ))
    # Four fifths of the time left, at the pace of the first round (which also paid for the start).
    steps=$(( calibration_steps * left_ms * 4 / 5 / (took_ms > 0 ? took_ms : 1) ))
    if [ "$steps" -gt "$calibration_steps" ]; then
        echo "monkey: $calibration_steps steps a control took $took_ms ms; $steps steps a control in the $left_ms ms left" \
            >>"$monkey_log"
        monkey_round "$steps"
    fi
) &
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
    grep -E '^(QINFO.*(seed|steps in)|monkey:)' "$monkey_log" || true
else
    failed=1
    echo "controls_monkey FAILED; the end of its log:" >&2
    tail -n 80 "$monkey_log" >&2
fi
echo "fuzzers and monkey: $(( ($(date +%s%N) - run_started) / 1000000000 )) s (SECONDS $seconds)"
exit "$failed"
