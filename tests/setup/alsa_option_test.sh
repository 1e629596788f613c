#!/usr/bin/env bash
# FELT_SOUND_ALSA: on by default, a missing ALSA fails the configure and names the Debian
# package; turned off on purpose the configure goes through; installed later, the same build
# directory finds it (nothing of the failure is remembered).
set -uo pipefail
source=$1
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=pkg_config_without.sh
. "$here/pkg_config_without.sh"
if ! pkg-config --exists alsa ncursesw; then
  echo "ALSA or ncursesw development files are not installed here: not checked"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
pkg_config_without "$work/pc" alsa
# shellcheck source=failures.sh
. "$(dirname "$0")/failures.sh"
configure() {  # configure BUILD-DIR PKG_CONFIG_LIBDIR [CMAKE ARGS]: its output in $output
  local dir=$1 libdir=$2
  shift 2
  output=$(env PKG_CONFIG_LIBDIR="$libdir" PKG_CONFIG_PATH= \
             cmake -S "$source" -B "$dir" -DFELT_TESTS=OFF "$@" 2>&1)
}

if configure "$work/missing" "$work/pc"; then
  fail "configure without ALSA succeeded (a silent build)"
fi
[[ $output == *libasound2-dev* && $output == *FELT_SOUND_ALSA=OFF* ]] ||
  fail "the failed configure does not name libasound2-dev and the way out: $output"

configure "$work/off" "$work/pc" -DFELT_SOUND_ALSA=OFF || fail "configure with ALSA off failed: $output"

# The library appears: the build directory that failed finds it.
real=$(pkg-config --variable pc_path pkg-config)
configure "$work/missing" "$real" || fail "configure after ALSA appeared failed: $output"
grep -q '^pkgcfg_lib_ALSA_asound:FILEPATH=/' "$work/missing/CMakeCache.txt" ||
  fail "the second configure did not link ALSA"

[ "$failures" = 0 ] && echo "ALSA option: all cases passed"
exit $((failures > 0))
