#!/usr/bin/env bash
# The installed felt command when a table stops with a run-time error: the lobby comes back and
# shows the error's report (the screen's report line, then the file and field at fault), and the
# same lines reach standard error. Scripted mode: keys piped in, the screens read from standard
# output. Every other end of the chain is final.
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck source=failures.sh
. "$(dirname "$0")/failures.sh"

DESTDIR="$work/stage" cmake --install "$build" --prefix /usr/local >"$work/install.log"
felt="$work/stage/usr/local/bin/felt"
data="$work/xdg/felt"

run() {  # run KEYS [ARGS]: the screens on $work/out, standard error on $work/err, the status
  local keys=$1
  shift
  local status=0
  printf '%b' "$keys" |
    env -i HOME="$work/home" PATH=/usr/bin:/bin XDG_DATA_HOME="$work/xdg" FELT_PACE=0 \
      FELT_SOUND=off "$felt" "$@" >"$work/out" 2>"$work/err" || status=$?
  echo "$status"
}

# The last screen's row N (the scripted dump holds 25 rows per screen).
last_row() { tail -n 25 "$work/out" | sed -n "$1p" | sed 's/^ *//; s/ *$//'; }

# What CRAPS.DAT holds | keys | status | the last screen's row 23 | its row 24 | screens dumped
cases=(
  " 0  5 |c|0|Input past end at address *|craps: CRAPS.DAT, field 3: the file ends before this field|2"
  " 99999 |c|0|Overflow at address *|craps: CRAPS.DAT, field 1: \"99999\" is out of range for this field|2"
  # Back in the lobby, the rest of the keys are its own: Q quits, with a blank screen.
  " 0  5 |cq|0|||2"
  # A table started again and again on the broken file: after 20 returns the table's own report
  # screen is the last one.
  " 0  5 |$(printf 'c%.0s' {1..40})|62|||21"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r file keys want_status want_23 want_24 want_screens <<<"$entry"
  rm -rf "${work:?}/xdg" "${work:?}/home"
  mkdir -p "$data" "$work/home"
  printf '%s' "$file" >"$data/CRAPS.DAT"
  what="CRAPS.DAT '$file', keys $keys"
  status=$(run "$keys")
  [ "$status" = "$want_status" ] || fail "$what: status $status, not $want_status"
  # shellcheck disable=SC2053 # the expected rows are patterns
  [[ $(last_row 23) == $want_23 ]] || fail "$what: row 23 is '$(last_row 23)'"
  [ "$(last_row 24)" = "$want_24" ] || fail "$what: row 24 is '$(last_row 24)'"
  screens=$(($(wc -l <"$work/out") / 25))
  [ "$screens" = "$want_screens" ] || fail "$what: $screens screens dumped, not $want_screens"
  # Standard error has each report, file and field named.
  grep -q "^craps: CRAPS.DAT, field [0-9]*: " "$work/err" || fail "$what: stderr: $(cat "$work/err")"
  cmp -s <(printf '%s' "$file") "$data/CRAPS.DAT" || fail "$what: CRAPS.DAT was changed"
done

# An end that is not a run-time error is final, with its message on standard error.
status=$(run "" --bogus)
[ "$status" = 2 ] || fail "felt --bogus: status $status"
grep -q "^felt: unexpected argument '--bogus'" "$work/err" || fail "felt --bogus said: $(cat "$work/err")"
[ ! -s "$work/out" ] || fail "felt --bogus started a lobby after all"

[ "$failures" = 0 ] && echo "felt after a run-time error: all cases passed"
exit $((failures > 0))
