#!/usr/bin/env bash
# Two runs played side by side share no server port, run folder or client home, but one shader
# cache outside both, beside the data set, which later drivers find warm: a stand-in `varlen`
# writes down where it was started, against which server and with which cache, and ends at once.
source "$(dirname "${BASH_SOURCE[0]}")/driver_test_lib.sh"
write_fake <<'FAKE'
echo "server=$server home=$HOME cwd=$PWD cache=$MESA_SHADER_CACHE_DIR"
FAKE
# The driver reports both runs as mismatched (no verdict): only where they ran is checked here.
"$driver" -j 2 --varlen "$fake" --data "$data" --out "$out/runs" netcode_idle_reconcile hrtf_lr_test >"$out/driver.log" 2>&1 || true
mapfile -t lines < <(cat "$out"/runs/*/*/stdout.log)
if [[ ${#lines[@]} -ne 2 ]]; then
  echo "expected one line from each of two clients, got ${#lines[@]}" >&2
  exit 1
fi
for field in server home cwd; do
  values=$(printf '%s\n' "${lines[@]}" | grep -o "$field=[^ ]*" | sort -u | wc -l)
  if [[ $values -ne 2 ]]; then
    echo "the two runs share their $field:" >&2
    printf '%s\n' "${lines[@]}" >&2
    exit 1
  fi
done
printf '%s\n' "${lines[@]}" | grep -q "server=127.0.0.1:[1-9]" || { echo "no server port given" >&2; exit 1; }
caches=$(printf '%s\n' "${lines[@]}" | grep -o "cache=[^ ]*" | sort -u)
if [[ $(wc -l <<<"$caches") -ne 1 || $caches != "cache=$(dirname "$(realpath "$data")")/mesa_shader_cache" ]]; then
  echo "the two runs do not share the driver's shader cache:" >&2
  printf '%s\n' "${lines[@]}" >&2
  exit 1
fi
echo "parallel runs: separate ports and folders, one shader cache"
