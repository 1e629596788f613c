#!/usr/bin/env bash
# ./play for a user who is not root, on a machine without the ALSA (and ncurses) development
# files: it prints the one install command of what is missing and stops before any build.
set -uo pipefail
source=$1
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=pkg_config_without.sh
. "$here/pkg_config_without.sh"
if ! command -v pkg-config >/dev/null || ! command -v apt-get >/dev/null; then
  echo "pkg-config or apt-get is not here: not checked"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# play alone in a directory of its own: whatever it does, it can build nothing here.
mkdir "$work/tree"
cp "$source/play" "$work/tree/play"
chmod -R a+rX "$work"
as_user=()
if [ "$(id -u)" = 0 ]; then
  command -v setpriv >/dev/null || { echo "root without setpriv: not checked"; exit 77; }
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# hidden libraries | the install line expected
cases=(
  "alsa|sudo apt-get install libasound2-dev"
  "alsa ncursesw|sudo apt-get install libncurses-dev libasound2-dev"
  "sqlite3|sudo apt-get install libsqlite3-dev"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r hidden expected <<<"$entry"
  rm -rf "${work:?}/pc"
  # shellcheck disable=SC2086 # one word per library
  pkg_config_without "$work/pc" $hidden
  chmod -R a+rX "$work/pc"
  if output=$(cd "$work" && env HOME="$work" PKG_CONFIG_LIBDIR="$work/pc" PKG_CONFIG_PATH= \
                "${as_user[@]}" "$work/tree/play" 2>&1); then
    fail "play without $hidden succeeded"
  fi
  grep -qx "  $expected" <<<"$output" || fail "play without $hidden said: $output"
  [ ! -e "$work/tree/build-release" ] || fail "play without $hidden started a build"
done

[ "$failures" = 0 ] && echo "play without build packages: all cases passed"
exit $((failures > 0))
