#!/usr/bin/env bash
# The fuzz runs' seed follows the commit under test: two commits give two seeds, each the
# first eight hex digits of its commit; CORVEX_FUZZ_SEED repeats a run whatever the commit
# (and anything but a number is refused); outside a git checkout the seed is 1.
#   fuzz_seed_test.sh <fuzz_seed>
set -uo pipefail
seed_of=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/corvex-fuzz-seed.XXXXXX")
trap 'rm -rf "$work"' EXIT
failed=0
bad() {
  echo "fuzz_seed: FAIL: $*" >&2
  failed=1
}

mkdir "$work/repo" "$work/plain"
git -C "$work/repo" init -q
commit() {
  echo "$1" >"$work/repo/file"
  git -C "$work/repo" add file
  git -C "$work/repo" -c user.name=test -c user.email=test@localhost commit -q -m "$1"
}
commit one
first=$(env -u CORVEX_FUZZ_SEED "$seed_of" "$work/repo")
head=$(git -C "$work/repo" rev-parse HEAD)
[ "$first" = "$((16#${head:0:8}))" ] || bad "the seed $first is not the commit's $head first eight hex digits"
commit two
second=$(env -u CORVEX_FUZZ_SEED "$seed_of" "$work/repo")
[ "$first" != "$second" ] || bad "two commits give the same seed $first"
repeat=$(CORVEX_FUZZ_SEED=12345 "$seed_of" "$work/repo")
[ "$repeat" = 12345 ] || bad "CORVEX_FUZZ_SEED=12345 gives $repeat"
for wrong in abc -3 4294967296 99999999999; do
  if CORVEX_FUZZ_SEED=$wrong "$seed_of" "$work/repo" >/dev/null 2>&1; then bad "CORVEX_FUZZ_SEED=$wrong is taken"; fi
done
plain=$(env -u CORVEX_FUZZ_SEED GIT_CEILING_DIRECTORIES="$work" "$seed_of" "$work/plain")
[ "$plain" = 1 ] || bad "outside a checkout the seed is $plain, not 1"
[ "$failed" -eq 0 ] && echo "fuzz_seed: commits $first and $second, CORVEX_FUZZ_SEED kept, 1 outside a checkout"
exit $failed
