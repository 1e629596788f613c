#!/usr/bin/env bash
# The README's two commands as a newcomer meets them: a fresh minimal Debian 12 (debootstrap's
# minbase variant, with git and ca-certificates added), this repository's main cloned into it,
# then, inside with chroot as root: `./play </dev/null` must exit 0 with the lobby's menu on its
# final screen, and `./test` must exit 0 with no test failed, skipped or left out of the build.
# Prints how long each took.
#
# Not run by CTest: it downloads a few hundred megabytes of Debian packages and takes about ten
# minutes. Run it as root on a machine that reaches Debian's archive:
#   tests/setup/fresh_debian.sh [--base DIR] [--keep] [--source REPO] [--branch NAME]
# --base DIR    copy a minbase root made earlier (by --keep, or by debootstrap by hand) instead of
#               making one; it is copied, never changed
# --keep        leave the root (its path is printed) instead of removing it
# --source      the repository to clone (default: the one this script is in), --branch its
#               branch (default: main)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source_repo=$(cd "$here/../.." && pwd)
branch=main
base=
keep=false
while [ $# -gt 0 ]; do
  case $1 in
    --base) base=$2; shift 2 ;;
    --keep) keep=true; shift ;;
    --source) source_repo=$2; shift 2 ;;
    --branch) branch=$2; shift 2 ;;
    *) echo "usage: $0 [--base DIR] [--keep] [--source REPO] [--branch NAME]" >&2; exit 2 ;;
  esac
done
[ "$(id -u)" = 0 ] || { echo "$0: run as root (debootstrap, mounts and chroot need it)" >&2; exit 2; }
for tool in debootstrap git unshare; do
  command -v "$tool" >/dev/null || { echo "$0: needs $tool (apt-get install $tool)" >&2; exit 2; }
done

work=$(mktemp -d /var/tmp/felt-fresh.XXXXXX)
root="$work/root"
cleanup() {
  if $keep; then echo "The root is kept in $root" >&2; else rm -rf --one-file-system "$work"; fi
}
trap cleanup EXIT

step() { printf '== %s\n' "$*"; }

if [ -n "$base" ]; then
  step "copying the minbase root $base"
  cp -a "$base" "$root"
else
  step "making a minbase bookworm root (debootstrap)"
  debootstrap --variant=minbase --include=git,ca-certificates bookworm "$root" >"$work/debootstrap.log" 2>&1 ||
    { tail -n 30 "$work/debootstrap.log"; echo "debootstrap failed" >&2; exit 1; }
fi

step "cloning $source_repo ($branch)"
git clone --quiet --no-hardlinks --branch "$branch" "$source_repo" "$root/root/felt"
cp /etc/resolv.conf "$root/etc/resolv.conf"

# Runs a command as root inside the fresh root, in a mount namespace of its own, so that its
# mounts go when it ends, however it ends. A newcomer's environment: nothing of this machine's.
inside() {
  unshare --mount --propagation private -- bash -c '
    set -e
    root=$1
    shift
    mount -t proc proc "$root/proc"
    mount -t sysfs sysfs "$root/sys"
    mount --bind /dev "$root/dev"
    mount --bind /dev/pts "$root/dev/pts"
    mount -t tmpfs -o mode=1777 tmpfs "$root/dev/shm"
    exec chroot "$root" /usr/bin/env -i HOME=/root LANG=C.UTF-8 \
      PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin /bin/bash -c "$*"
  ' inside "$root" "$@"
}

# shellcheck source=failures.sh
. "$(dirname "$0")/failures.sh"

step "./play </dev/null"
start=$SECONDS
status=0
inside 'cd /root/felt && ./play </dev/null >/root/play.out 2>/root/play.err' || status=$?
play_seconds=$((SECONDS - start))
[ "$status" = 0 ] || fail "./play exited $status: $(tail -n 20 "$root/root/play.err")"
final_screen=$(tail -n 25 "$root/root/play.out")
for line in "C   Craps" "K   Keno" "Q   Quit"; do
  grep -qF -- "$line" <<<"$final_screen" || fail "the final screen has no '$line':
$final_screen"
done

step "./test"
start=$SECONDS
status=0
inside 'cd /root/felt && ./test' >"$work/test.out" 2>&1 || status=$?
test_seconds=$((SECONDS - start))
[ "$status" = 0 ] || fail "./test exited $status: $(grep -E 'Failed|Not Run|\*\*\*' "$work/test.out" | head -n 40)"
grep -q '^100% tests passed' "$work/test.out" || fail "./test did not pass every test"
if grep -q -e 'The following tests did not run' -e '\*\*\*Skipped' "$work/test.out"; then
  fail "./test skipped tests: $(grep -A 50 'The following tests did not run' "$work/test.out")"
fi
if grep -q 'not built' "$root/root/felt/build/build.log"; then
  fail "the test build left tests out: $(grep 'not built' "$root/root/felt/build/build.log")"
fi
tail -n 8 "$work/test.out"
$keep && cp "$work/test.out" "$root/root/test.out"

echo "./play: ${play_seconds} s; ./test: ${test_seconds} s (on $(nproc) cores)"
if [ "$failures" = 0 ]; then
  echo "fresh Debian: ./play and ./test passed"
else
  echo "fresh Debian: $failures failure(s)"
fi
exit $((failures > 0))
