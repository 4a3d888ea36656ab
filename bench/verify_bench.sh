#!/usr/bin/env bash
# Signature verification of a 100 MiB package: our verifier against
# `minisign -V` on the same file, signature and key. Medians of 5 runs each.
# usage: bench/verify_bench.sh BUILD_DIR   (a build with the tests, for verify_bench)
set -euo pipefail
build=${1:?usage: verify_bench.sh BUILD_DIR}
bench="$build/bench/verify_bench"
if [ ! -x "$bench" ]; then
  cmake --build "$build" --target verify_bench >/dev/null
fi

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# A throwaway key: made here, gone with the directory.
minisign -G -W -p "$tmp/key.pub" -s "$tmp/key.sec" >/dev/null
head -c $((100 * 1024 * 1024)) /dev/urandom >"$tmp/package"
minisign -S -s "$tmp/key.sec" -m "$tmp/package" -x "$tmp/package.minisig" >/dev/null
cat "$tmp/package" >/dev/null  # both read from the page cache

ms() {  # milliseconds one command takes
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null
  end=$(date +%s%N)
  echo $(((end - start) / 1000000))
}

median() { printf '%s\n' "$@" | sort -n | sed -n 3p; }

ours=() theirs=()
for _ in 1 2 3 4 5; do
  ours+=("$(ms "$bench" "$tmp/package" "$tmp/package.minisig" "$tmp/key.pub")")
  theirs+=("$(ms minisign -V -q -p "$tmp/key.pub" -x "$tmp/package.minisig" -m "$tmp/package")")
done
o=$(median "${ours[@]}")
t=$(median "${theirs[@]}")
echo "[bench] verify 100 MiB: ours ${o} ms, minisign -V ${t} ms (runs: ours ${ours[*]}; minisign ${theirs[*]})"
awk -v o="$o" -v t="$t" 'BEGIN { r = (t > 0) ? o / t : 0; printf "[bench] verify ratio ours/minisign: %.2f (goal <= 1.10)\n", r }'
