#!/usr/bin/env bash
# A bot of a run joins under a bot id the driver lists to the server, as a hosting client's bots
# do; a scripted client keeps the id it has. A stand-in `varlen` writes down what it was given.
set -euo pipefail
driver=$1 data=$2 out=$3
rm -rf "$out"
mkdir -p "$out/bin"
fake="$out/bin/varlen"
cat > "$fake" <<'FAKE'
#!/usr/bin/env bash
scenario="" id=none
while [[ $# -gt 0 ]]; do
  [[ $1 == --test-scenario ]] && scenario=$2
  [[ $1 == --client-id ]] && id=$2
  shift
done
echo "$scenario id=$id"
FAKE
chmod +x "$fake"
# Only what the clients were given is checked: the stand-ins reach no verdict.
"$driver" -j 1 --limit 5 --varlen "$fake" --data "$data" --out "$out/runs" render_test >"$out/driver.log" 2>&1 || true
got=$(cat "$out"/runs/*/*/stdout.log | sort)
want=$'render_test id=none\nrender_test_bot id=b07b07b0b07b07b00000000000000001'
if [[ "$got" != "$want" ]]; then
  printf 'expected:\n%s\ngot:\n%s\n' "$want" "$got" >&2
  exit 1
fi
echo "bot ids: the bot of the pair joins as bot 1"
