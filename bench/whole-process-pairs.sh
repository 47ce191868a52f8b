#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Two whole commands run in turn, A B A B ..., N counted pairs after one pair not counted: each
# run's wall time and peak memory (maximum resident set size, as /usr/bin/time reads it from the
# system), then each figure's median and the median of the ratios A/B pair by pair, so that a
# drift of a shared machine's speed moves both sides of a ratio alike.
#
#   bench/whole-process-pairs.sh N 'COMMAND A' 'COMMAND B'
#
# The commands are split into words by the shell; their output is thrown away.
set -euo pipefail

if [ $# -ne 3 ] || ! [ "$1" -ge 1 ] 2>/dev/null; then
  echo "usage: $0 N 'COMMAND A' 'COMMAND B'" >&2
  exit 1
fi
command -v /usr/bin/time >/dev/null || { echo "$0: needs /usr/bin/time (Debian package time)" >&2; exit 1; }
pairs=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# One run: "wall-seconds peak-KiB".
run() {
  local start end
  start=$(date +%s%N)
  # shellcheck disable=SC2086
  /usr/bin/time -f %M -o "$scratch/peak" $1 >/dev/null 2>&1 || true
  end=$(date +%s%N)
  echo "$(( (end - start) / 1000 )) $(tail -n 1 "$scratch/peak")"
}

for i in $(seq 0 "$pairs"); do
  a=$(run "$2")
  b=$(run "$3")
  [ "$i" -eq 0 ] && continue  # the first pair warms the caches
  echo "$a $b" >>"$scratch/runs"
done

# Columns: A's wall (us) and peak (KiB), B's wall and peak.
awk '
  function median(v, n,   i, j, t) {
    for (i = 2; i <= n; i++) for (j = i; j > 1 && v[j - 1] > v[j]; j--) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
    return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
  }
  { n++; aw[n] = $1; am[n] = $2; bw[n] = $3; bm[n] = $4; rw[n] = $1 / $3; rm[n] = $2 / $4 }
  END {
    printf "%d pairs\n", n
    printf "A: wall %.3f s, peak %.1f MiB (medians)\n", median(aw, n) / 1e6, median(am, n) / 1024
    printf "B: wall %.3f s, peak %.1f MiB (medians)\n", median(bw, n) / 1e6, median(bm, n) / 1024
    printf "A/B: wall %.3f, peak %.3f (medians of the pairs'\'' ratios)\n", median(rw, n), median(rm, n)
  }' "$scratch/runs"
