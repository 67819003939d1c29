#!/usr/bin/env bash
# rotating_eighth.sh DRIVER SOURCE_DIR [DRIVER OPTIONS...]: plays one eighth of all the scenario
# rows (--shard K/8), K taken from the checkout's commit: its number of first-parent commits
# modulo 8, plus 1. Work lands on main as one merge commit, which adds one first-parent commit,
# so consecutive landings play consecutive eighths and eight of them play every row. VARLEN_SCENARIO_EIGHTH=K (1 to 8) picks
# one by hand; outside a git checkout it is the first.
set -euo pipefail
if (( $# < 2 )); then
  echo "usage: rotating_eighth.sh DRIVER SOURCE_DIR [DRIVER OPTIONS...]" >&2
  exit 2
fi
driver=$1
source_dir=$2
shift 2
if [[ -n "${VARLEN_SCENARIO_EIGHTH:-}" ]]; then
  k=$VARLEN_SCENARIO_EIGHTH
  from="VARLEN_SCENARIO_EIGHTH"
elif count=$(git -C "$source_dir" rev-list --first-parent --count HEAD 2>/dev/null); then
  k=$(( count % 8 + 1 ))
  from="commit $(git -C "$source_dir" rev-parse --short HEAD), $count first-parent commits"
else
  k=1
  from="no git checkout"
fi
echo "scenario eighth $k/8 ($from)"
exec "$driver" --shard "$k/8" "$@"
