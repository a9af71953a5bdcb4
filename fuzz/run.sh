#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer in build/fuzz and runs each for a bounded time
# from its seed corpus. Exits non-zero on a finding (crash, leak, undefined
# behaviour, timeout) or a failed build. Needs clang and libclang-rt-14-dev.
#   FUZZ_SECONDS  seconds for all targets together (default 60)
#   FUZZ_SEED     libFuzzer's random seed (default 1, so that a run of the test
#                 command mutates the same way each time; 0 picks one at random)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$root/build/fuzz
seconds=${FUZZ_SECONDS:-60}
sanitizers="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"

launcher=()
if command -v ccache >/dev/null; then
  # As scripts/build.sh: paths inside the checkout count as relative.
  export CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=1
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$root" -B "$build" -G Ninja "${launcher[@]}" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_C_FLAGS="$sanitizers -fsanitize=fuzzer-no-link" \
  -DCMAKE_CXX_FLAGS="$sanitizers -fsanitize=fuzzer-no-link" \
  -DCMAKE_EXE_LINKER_FLAGS="$sanitizers" \
  -DORBUNO_FUZZ=ON -DORBUNO_TESTS=OFF -DORBUNO_BENCH=OFF \
  -DORBUNO_IMAGING_LIBWMF=OFF >"$build.log" 2>&1 || { cat "$build.log"; exit 1; }

# Every fuzz/<area>/corpus folder belongs to the target fuzz_<area>.
targets=()
for corpus in "$root"/fuzz/*/corpus; do
  targets+=("fuzz_$(basename "$(dirname "$corpus")")")
done
ninja -C "$build" -j2 "${targets[@]}"

# Leak reports leave out what third-party libraries keep in caches of their own.
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

per_target=$(( seconds / ${#targets[@]} ))
status=0
for target in "${targets[@]}"; do
  area=${target#fuzz_}
  work=$build/corpus-$area   # new inputs land here, the seeds stay as they are
  mkdir -p "$work" "$build/findings"
  echo "== $target for ${per_target}s"
  if ! "$build/bin/$target" "$work" "$root/fuzz/$area/corpus" \
      -max_total_time="$per_target" -seed="${FUZZ_SEED:-1}" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
      -print_final_stats=1 -artifact_prefix="$build/findings/$area-" 2>"$build/$target.log"; then
    tail -n 60 "$build/$target.log"
    echo "$target: finding saved under $build/findings" >&2
    status=1
  else
    grep -E '^(stat::number_of_executed_units|Done)' "$build/$target.log" || true
  fi
done
exit $status
