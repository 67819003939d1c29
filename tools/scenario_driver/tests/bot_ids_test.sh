#!/usr/bin/env bash
# A bot of a run joins under a bot id the driver lists to the server, as a hosting client's bots
# do; a scripted client keeps the id it has. A stand-in `varlen` writes down what it was given.
source "$(dirname "${BASH_SOURCE[0]}")/driver_test_lib.sh"
write_fake <<'FAKE'
echo "$scenario id=$id"
FAKE
# Only what the clients were given is checked: the stand-ins reach no verdict.
"$driver" -j 1 --limit 5 --varlen "$fake" --data "$data" --out "$out/runs" render_test >"$out/driver.log" 2>&1 || true
got=$(cat "$out"/runs/*/*/stdout.log | sort)
want=$'render_test id=none\nrender_test_bot id=b07b07b0b07b07b00000000000000001'
if [[ "$got" != "$want" ]]; then
  printf 'expected:\n%s\ngot:\n%s\n' "$want" "$got" >&2
  exit 1
fi
echo "bot ids: the bot of the pair joins as bot 1"
