#!/usr/bin/env bash
# A bot whose row leaves the match once its lines are in is stopped then, and a partner that
# joins after it has left starts only after that: the stand-in planter marks its folder's parent
# as it is stopped, and the stand-in defuser reports whether it found the mark.
source "$(dirname "${BASH_SOURCE[0]}")/driver_test_lib.sh"
write_fake <<'FAKE'
echo "ConnectAccepted! (stand-in)" >&2
echo "[TICK:0] Connected to server"
if [[ $scenario == bot_plant_bomb ]]; then
  trap 'touch ../planter_left; exit 0' TERM
  echo "[TICK:9] BOMB PLANTED at (25.3, 0.0, -14.1)"
else
  [[ -e ../planter_left ]] && echo "[TICK:5] BOMB DEFUSED!" || echo "[TICK:5] the planter is still here"
fi
sleep 30 &
wait
FAKE
status=0
"$driver" -j 1 --limit 6 --varlen "$fake" --data "$data" --out "$out/runs" bot_defuse_bomb >"$out/driver.log" 2>&1 || status=$?
if [[ $status -ne 0 ]] || ! grep -q "BOMB DEFUSED!" "$out"/runs/*/bot_defuse_bomb/stdout.log; then
  echo "the defuser did not start after the planter had left (driver status $status):" >&2
  cat "$out"/runs/*/*/stdout.log "$out/driver.log" >&2
  exit 1
fi
echo "bomb pair: the planter leaves with its lines, the defuser joins after it"
