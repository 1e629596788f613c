#!/usr/bin/env bash
# ./play and ./test for a user who is not root, on a machine without some of the packages of
# packages.txt: each prints the one install command of what it lacks and stops before any build;
# a group of tests left out on purpose (FELT_TESTS_WITHOUT) needs none of its packages, and a
# group it does not know is refused.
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
# The scripts alone in a directory of their own: whatever they do, they can build nothing here.
mkdir -p "$work/tree/tools"
cp "$source/play" "$source/test" "$source/packages.txt" "$work/tree/"
cp "$source/tools/packages" "$source/tools/build" "$work/tree/tools/"
chmod -R a+rX "$work"
as_user=()
if [ "$(id -u)" = 0 ]; then
  command -v setpriv >/dev/null || { echo "root without setpriv: not checked"; exit 77; }
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi
# shellcheck source=failures.sh
. "$(dirname "$0")/failures.sh"

# script | hidden pkg-config modules | FELT_TESTS_WITHOUT | a line the output must hold
cases=(
  "play|alsa|browser|  sudo apt-get install libasound2-dev"
  "play|alsa ncursesw||  sudo apt-get install libncurses-dev libasound2-dev"
  "play|sqlite3 libpng||  sudo apt-get install libsqlite3-dev"
  "test|libpng||  sudo apt-get install libpng-dev"
  "test|sqlite3 libpng|manual|  sudo apt-get install libsqlite3-dev libpng-dev"
  "test|alsa libpng|browser|  sudo apt-get install libasound2-dev"
  "test|libpng|bogus|tools/packages: FELT_TESTS_WITHOUT names 'bogus'; the test groups are: browser manual sound spreadsheet terminal"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r script hidden without expected <<<"$entry"
  rm -rf "${work:?}/pc" "$work/tree/build" "$work/tree/build-release"
  # shellcheck disable=SC2086 # one word per library
  pkg_config_without "$work/pc" $hidden
  chmod -R a+rX "$work/pc"
  if output=$(cd "$work" && env HOME="$work" PKG_CONFIG_LIBDIR="$work/pc" PKG_CONFIG_PATH= \
                FELT_TESTS_WITHOUT="$without" "${as_user[@]}" "$work/tree/$script" 2>&1); then
    fail "$script without $hidden succeeded"
  fi
  grep -qxF -- "$expected" <<<"$output" || fail "$script without $hidden ($without) said: $output"
  [ ! -e "$work/tree/build-release" ] && [ ! -e "$work/tree/build" ] ||
    fail "$script without $hidden started a build"
done

[ "$failures" = 0 ] && echo "play and test without their packages: all cases passed"
exit $((failures > 0))
