#!/usr/bin/env bash
# The demo run as the rendering benchmark: each mission at 640 x 480 (m0) and 1024 x 768
# (m2), unpaced, with its fps average, slowest 1 %, draw calls and primitives per frame and peak RSS, each on
# an X server of its own (xvfb-run) the size of its mode.
# FLAK_DEMO_MISSIONS and FLAK_DEMO_SECONDS choose what runs and for how long (40 s by
# default: the title card and briefing take the first 5, the raid is in full swing by 20),
# FLAK_GAME another build of the game.
set -euo pipefail
here=$(cd "$(dirname "$(readlink -f "$0")")" && pwd)
game=${FLAK_GAME:-$here/../bin/flakton}
missions=${FLAK_DEMO_MISSIONS:-LEVEL101 LEVEL201 LEVEL301 LEVEL401}
seconds=${FLAK_DEMO_SECONDS:-40}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '%-9s %-9s %8s %8s %8s %8s %10s %8s\n' mission size fps p1 min draws primitives rssMB
for mission in $missions; do
  for mode in m0 m2; do
    size=$([ "$mode" = m0 ] && echo 640x480 || echo 1024x768)
    # Full screen in a mode is a screen of the mode's size: each run gets an X server of that
    # size (as a monitor switched to the mode), so no run pays for scaling its picture up.
    out=$(cd "$work" && ALSOFT_DRIVERS=null xvfb-run -a -s "-screen 0 ${size}x24 -nolisten tcp -noreset" \
      "$game" "$mode" --demo "$mission" --seconds "$seconds" --seed 1 --stats 2>/dev/null)
    # frames F seconds S fps AVG min MIN p1 P1 rss MB / stats frames F draw calls per frame D ...
    read -r _ _ _ _ _ fps _ min _ p1 _ rss <<<"$(sed -n 1p <<<"$out")"
    draws=$(sed -n 2p <<<"$out" | awk '{print $8}')
    primitives=$(sed -n 2p <<<"$out" | awk '{print $17}')
    printf '%-9s %-9s %8s %8s %8s %8s %10s %8s\n' "$mission" "$size" "$fps" "$p1" "$min" "$draws" "$primitives" "$rss"
  done
done
