#!/usr/bin/env bash
# Speed work must not change how a mission plays. This records flakton-sim's JSON for the
# built-in missions over skills, seeds, both gunners, every gun, nuke times and time steps,
# and compares it with an earlier record byte for byte.
#
#   bench/sim_same.sh record DIR [SIM]   writes one file per run into DIR
#   bench/sim_same.sh check DIR [SIM]    runs the same again and compares with DIR
#   QUICK=1 ...                          a small subset for quick loops
#
# SIM defaults to build/bin/flakton-sim. Six runs at a time.
set -euo pipefail
mode=${1:?record or check}
dir=${2:?a folder for the records}
sim=$(readlink -f "${3:-build/bin/flakton-sim}")
[ -x "$sim" ] || { echo "sim_same: no $sim" >&2; exit 2; }

missions=(LEVEL101 LEVEL102 LEVEL201 LEVEL202 LEVEL301 LEVEL302 LEVEL401)
runs=()
if [ -n "${QUICK:-}" ]; then
  for m in "${missions[@]}"; do
    runs+=("--mission $m --skill 1 --seed 1 --gunner auto")
    runs+=("--mission $m --skill 3 --seed 2 --gunner none")
  done
else
  for m in "${missions[@]}"; do
    for skill in 1 2 3; do
      for seed in 1 2 3 7 12345; do
        for gunner in auto none; do
          runs+=("--mission $m --skill $skill --seed $seed --gunner $gunner")
        done
      done
    done
    for gun in 1 2 3 4 5 6 7 8 9; do
      runs+=("--mission $m --skill 2 --seed 5 --gunner auto --gun $gun")
    done
    runs+=("--mission $m --skill 1 --seed 9 --gunner auto --nuke-at 30")
    runs+=("--mission $m --skill 3 --seed 9 --gunner none --nuke-at 5 --nuke-at 90")
    runs+=("--mission $m --skill 2 --seed 4 --gunner auto --dt 0.05")
    runs+=("--mission $m --skill 2 --seed 4 --gunner auto --dt 0.01 --seconds 200")
    runs+=("--mission $m --skill 2 --seed 6 --gunner auto --seconds 60")
  done
fi

mkdir -p "$dir"
out=$dir
if [ "$mode" = check ]; then
  out=$(mktemp -d)
  trap 'rm -rf "$out"' EXIT
elif [ "$mode" != record ]; then
  echo "sim_same: record or check" >&2
  exit 2
fi

# One file per run, named by its arguments; exit status and stderr are part of the record.
run_one() {
  local sim=$1 out=$2 args=$3
  local name=${args//--/}
  name=${name// /_}
  local rc=0
  # shellcheck disable=SC2086
  "$sim" $args --json >"$out/$name.json" 2>"$out/$name.err" || rc=$?
  echo "$rc" >"$out/$name.rc"
}
export -f run_one
printf '%s\n' "${runs[@]}" | xargs -P 6 -I{} bash -c 'run_one "$@"' _ "$sim" "$out" {}

[ "$mode" = record ] && { echo "sim_same: recorded ${#runs[@]} runs in $dir"; exit 0; }
bad=0
for f in "$out"/*; do
  base=$(basename "$f")
  if ! cmp -s "$f" "$dir/$base"; then
    echo "sim_same: DIFFERS $base"
    bad=1
  fi
done
[ $bad -eq 0 ] && echo "sim_same: all ${#runs[@]} runs identical"
exit $bad
