#!/usr/bin/env bash
# Installs the build into a staging directory as a packager would (DESTDIR, a prefix, stripped),
# then starts the installed felt command as a user would, in scripted mode: it must open the
# lobby in the per-user data directory and find the tables beside itself, not in the build tree.
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck source=failures.sh
. "$(dirname "$0")/failures.sh"

DESTDIR="$work/stage" cmake --install "$build" --prefix /usr/local --strip >"$work/install.log"
prefix="$work/stage/usr/local"
for program in felt lobby craps keno felt-web; do
  [ -x "$prefix/bin/$program" ] || fail "bin/$program not installed"
done
for page in craps felt felt-web keno lobby; do
  [ -f "$prefix/share/man/man6/$page.6" ] || fail "man6/$page.6 not installed"
done
for program in lobby craps keno; do
  if readelf -S --wide "$prefix/bin/$program" | grep -q ' \.symtab '; then
    fail "bin/$program kept its symbol table in a stripped install"
  fi
done

# A user whose PATH holds none of the programs: only the installed copy can be what runs.
mkdir -p "$work/links" "$work/elsewhere"
ln -s "$prefix/bin/felt" "$work/links/felt"
run() {  # run DIRECTORY XDG_DATA_HOME KEYS PROGRAM [ARGS]: the screen on stdout
  local dir=$1 xdg=$2 keys=$3
  shift 3
  (cd "$dir" && printf '%b' "$keys" |
     env -i HOME="$work/home" PATH=/usr/bin:/bin FELT_PACE=0 FELT_SOUND=off \
       ${xdg:+XDG_DATA_HOME="$xdg"} "$@")
}

# program | XDG_DATA_HOME | keys | where the statistics file must appear | what the screen shows
cases=(
  "$prefix/bin/felt||k|$work/home/.local/share/felt/KENO.DAT|Press Card Letter"
  "$prefix/bin/felt|$work/xdg|c|$work/xdg/felt/CRAPS.DAT|P A S S"
  "$work/links/felt|relative/dir|c|$work/home/.local/share/felt/CRAPS.DAT|P A S S"
  "$prefix/bin/lobby||k|$work/elsewhere/KENO.DAT|Press Card Letter"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r program xdg keys file screen_text <<<"$entry"
  rm -rf "${work:?}/home" "$work/xdg" "$work/elsewhere"/*
  mkdir -p "$work/home"
  if ! screen=$(run "$work/elsewhere" "$xdg" "$keys" "$program"); then
    fail "$program (XDG_DATA_HOME=$xdg, keys $keys) failed"
    continue
  fi
  [ -f "$file" ] || fail "$program (XDG_DATA_HOME=$xdg): no $file"
  grep -q "$screen_text" <<<"$screen" || fail "$program (keys $keys): no '$screen_text' on the screen"
  [ ! -e "$work/elsewhere/relative" ] || fail "a relative XDG_DATA_HOME was used"
done

# Esc leaves the lobby at once: the data directory is made even when no table is chosen.
rm -rf "${work:?}/home" && mkdir -p "$work/home"
run "$work/elsewhere" "" '\033' "$prefix/bin/felt" >/dev/null || fail "felt with Esc failed"
[ -d "$work/home/.local/share/felt" ] || fail "felt did not create its data directory"

# The players' money is theirs alone: a new data directory and a new statistics file are the
# owner's only; a directory that was there keeps the mode its owner gave it.
mode=$(stat -c %a "$work/home/.local/share/felt")
[ "$mode" = 700 ] || fail "felt made its data directory with mode $mode"
run "$work/elsewhere" "" 'k' "$prefix/bin/felt" >/dev/null || fail "felt with K failed"
mode=$(stat -c %a "$work/home/.local/share/felt/KENO.DAT")
[ "$mode" = 600 ] || fail "a new KENO.DAT has mode $mode"
mode=$(stat -c %a "$work/home/.local/share/felt/felt.db" 2>&1)
[ "$mode" = 600 ] || fail "a new journal felt.db has mode $mode"
chmod 750 "$work/home/.local/share/felt"
run "$work/elsewhere" "" '\033' "$prefix/bin/felt" >/dev/null || fail "felt with Esc failed"
mode=$(stat -c %a "$work/home/.local/share/felt")
[ "$mode" = 750 ] || fail "felt changed its data directory's mode to $mode"

version=$("$prefix/bin/felt" --version)
[[ $version =~ ^felt\ \(felt\)\ [0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "felt --version said '$version'"

# felt alone, without the lobby beside it, says so instead of running another one.
cp "$prefix/bin/felt" "$work/links/felt-alone"
if message=$(run "$work/elsewhere" "" '' "$work/links/felt-alone" 2>&1); then
  fail "felt without a lobby beside it succeeded"
elif [[ $message != *"lobby program is not beside"* ]]; then
  fail "felt without a lobby beside it said '$message'"
fi

[ "$failures" = 0 ] && echo "install and felt: all cases passed"
exit $((failures > 0))
