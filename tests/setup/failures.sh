# shellcheck shell=bash
# Sourced by the set-up checks: each failure said as it is found and counted; a check ends with
# exit $((failures > 0)).
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
