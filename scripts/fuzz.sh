#!/usr/bin/env bash
# Builds the libFuzzer harnesses (clang, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs them, two at a time, each from the
# seeds in tests/fuzz/corpus/<target>. Whatever breaks a target lands in
# <build>/fuzz/<target>/artifacts and fails the run.
#
#   scripts/fuzz.sh [-t SECONDS] [-m] [TARGET...]
#
#   -t SECONDS  how long each target runs (default 600)
#   -m          afterwards, minimise what was found together with the seeds
#               back into tests/fuzz/corpus/<target> (inputs named
#               regression-* are kept as they are)
#   TARGET      picture, tga, module or log (default: all four)
#
# FUZZ_BUILD_DIR puts the build elsewhere (default build-fuzz).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

seconds=600
merge=false
while getopts "t:m" option; do
  case $option in
    t) seconds=$OPTARG ;;
    m) merge=true ;;
    *) sed -n '2,15p' "$0" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
targets=("$@")
((${#targets[@]} > 0)) || targets=(picture tga module log)

build_dir=${FUZZ_BUILD_DIR:-$root/build-fuzz}
CC=clang CXX=clang++ cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DINVITATION_TESTS=OFF -DINVITATION_FUZZ=ON >/dev/null
cmake --build "$build_dir" -j"$(nproc)" --target "${targets[@]/#/fuzz_}"

# The harnesses open no display and no sound device; only the decoders run.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:halt_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

run_target() {
  local target=$1 work=$build_dir/fuzz/$1
  mkdir -p "$work/corpus" "$work/artifacts"
  # The fuzzer writes what it finds into its first corpus folder, so the
  # seeds in the source tree are only read.
  "$build_dir/fuzz_$target" "$work/corpus" "$root/tests/fuzz/corpus/$target" \
    -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$work/artifacts/" >"$work/log" 2>&1 || true
  grep -E "^#[0-9]+[[:space:]]+DONE|^stat::number_of_executed_units|^stat::peak_rss_mb" "$work/log" |
    sed "s/^/$target: /" || true
}

echo "fuzzing ${targets[*]} for $seconds s each, two at a time"
running=0
for target in "${targets[@]}"; do
  run_target "$target" &
  running=$((running + 1))
  if ((running == 2)); then
    wait -n
    running=$((running - 1))
  fi
done
wait

status=0
for target in "${targets[@]}"; do
  work=$build_dir/fuzz/$target
  shopt -s nullglob
  found=("$work"/artifacts/*)
  shopt -u nullglob
  if ((${#found[@]} > 0)); then
    echo "$target: ${#found[@]} failing input(s); the report is in $work/log" >&2
    printf '  %s\n' "${found[@]}" >&2
    status=1
  fi
  if $merge; then
    # Minimising into an empty folder keeps one input per piece of coverage.
    rm -rf "$work/merged"
    mkdir -p "$work/merged"
    "$build_dir/fuzz_$target" -merge=1 "$work/merged" "$root/tests/fuzz/corpus/$target" \
      "$work/corpus" >"$work/merge.log" 2>&1
    # Inputs that once broke a target stay whether or not they add coverage.
    find "$root/tests/fuzz/corpus/$target" -type f ! -name 'regression-*' -delete
    cp "$work/merged"/* "$root/tests/fuzz/corpus/$target/"
    echo "$target: corpus minimised to $(ls "$work/merged" | wc -l) input(s)"
  fi
done
exit "$status"
