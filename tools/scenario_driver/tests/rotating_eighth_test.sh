#!/usr/bin/env bash
# The rotating eighth follows the commit: a checkout of n first-parent commits plays part
# n mod 8 + 1, the next commit the next part, a merge counts once; the environment overrides it,
# and a folder that is no checkout plays the first.
set -euo pipefail
script=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# A driver that only says which part it was asked for.
cat > "$tmp/driver" <<'EOS'
#!/usr/bin/env bash
echo "driver $*"
EOS
chmod +x "$tmp/driver"
fail() { echo "FAIL: $*" >&2; exit 1; }
part() { "$script" "$tmp/driver" "$1" -j 1 | sed -n 's/^driver --shard \([0-9]*\/8\) -j 1$/\1/p'; }

repo=$tmp/repo
git init -q -b main "$repo"
commit() { git -C "$repo" -c user.name=t -c user.email=t@t commit -q --allow-empty -m "$1"; }
commit one
[[ $(part "$repo") == 2/8 ]] || fail "1 commit: $(part "$repo")"
for n in 2 3 4 5 6 7 8; do commit "c$n"; done
[[ $(part "$repo") == 1/8 ]] || fail "8 commits: $(part "$repo")"
commit c9
[[ $(part "$repo") == 2/8 ]] || fail "9 commits: $(part "$repo")"
# A branch of three commits merged: one first-parent commit more.
git -C "$repo" checkout -q -b side
for n in a b c; do commit "side $n"; done
git -C "$repo" checkout -q main
git -C "$repo" -c user.name=t -c user.email=t@t merge -q --no-ff -m merge side
[[ $(part "$repo") == 3/8 ]] || fail "after a merge: $(part "$repo")"
[[ $(VARLEN_SCENARIO_EIGHTH=7 part "$repo") == 7/8 ]] || fail "override"
mkdir "$tmp/plain"
[[ $(GIT_CEILING_DIRECTORIES=$tmp part "$tmp/plain") == 1/8 ]] || fail "no checkout: $(part "$tmp/plain")"
echo "rotating eighth: ok"
