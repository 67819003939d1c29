#!/usr/bin/env bash
# A client that keeps pictures plays on an X server of its own, live while it runs and gone
# after; one that keeps none stays on the driver's display. Its pictures are read off the screen,
# where another client's window, centred like its own, could cover part of it. A stand-in
# `varlen` writes down its display and whether an X server answers there.
source "$(dirname "${BASH_SOURCE[0]}")/driver_test_lib.sh"
write_fake <<'FAKE'
live=no
xwininfo -root >/dev/null 2>&1 && live=yes
echo "$scenario display=$DISPLAY live=$live"
FAKE
# Only where the clients ran is checked: the stand-ins reach no verdict.
"$driver" -j 1 --limit 5 --varlen "$fake" --data "$data" --out "$out/runs" pose_matrix_walker >"$out/driver.log" 2>&1 || true
walker=$(cat "$out"/runs/*/pose_matrix_walker/stdout.log)
observer=$(cat "$out"/runs/*/pose_matrix_observer/stdout.log)
fail() {
  printf '%s\nwalker:   %s\nobserver: %s\n' "$1" "$walker" "$observer" >&2
  exit 1
}
if [[ -n ${DISPLAY:-} && $walker != *"display=$DISPLAY "* ]]; then fail "the walker left the driver's display"; fi
[[ $walker == *"live=yes" && $observer == *"live=yes" ]] || fail "a client found no X server on its display"
own=$(grep -o 'display=[^ ]*' <<<"$observer" | cut -d= -f2)
[[ $own != "$(grep -o 'display=[^ ]*' <<<"$walker" | cut -d= -f2)" ]] || fail "the observer shares the walker's display"
! DISPLAY=$own xwininfo -root >/dev/null 2>&1 || fail "the observer's X server outlived its client"
echo "own display: the picture-keeper played alone on $own"
