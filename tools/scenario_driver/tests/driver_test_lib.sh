# Sourced by the driver's shell tests: their arguments (the driver, the data set, an output
# folder made empty here) and the stand-in `varlen` each writes into it.
set -euo pipefail
driver=$1 data=$2 out=$3
rm -rf "$out"
mkdir -p "$out/bin"
fake="$out/bin/varlen"

# Writes the stand-in with the body read from stdin. Before the body runs, the stand-in has read
# its arguments into `scenario` (--test-scenario), `id` (--client-id, "none" without one) and
# `server` (--server).
write_fake() {
  {
    cat <<'HEAD'
#!/usr/bin/env bash
scenario="" id=none server=""
while [[ $# -gt 0 ]]; do
  case $1 in
    --test-scenario) scenario=$2 ;;
    --client-id) id=$2 ;;
    --server) server=$2 ;;
  esac
  shift
done
HEAD
    cat
  } >"$fake"
  chmod +x "$fake"
}
