#!/usr/bin/env bash
# The README's commands run as written: every indented line that starts with ./ or names a
# program in build-release/ (the directory ./play builds in). A line that would build, serve or
# play for ever is run with --help added; the others run as they are, in a scratch directory
# with the keys they give. build-release/ stands for the build directory under test, which has
# the same bin/ inside.
set -euo pipefail
source=$1
build=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck source=failures.sh
. "$(dirname "$0")/failures.sh"

grep -q '^build="$root/build-release"$' "$source/play" || fail "./play does not build in build-release/"
mkdir -p "$work/home" "$work/run"
ln -s "$build" "$work/run/build-release"
for script in play test; do ln -s "$source/$script" "$work/run/$script"; done

commands=$(grep -E '^    (\./|[^#]*build-release/bin/)' "$source/README.md" | sed 's/^    //; s/ *#.*$//')
[ -n "$commands" ] || fail "no commands found in the README"
count=0
while IFS= read -r command; do
  count=$((count + 1))
  case $command in
    ./* | build-release/bin/felt-web*) line="$command --help" ;;
    *) line=$command ;;
  esac
  status=0
  (cd "$work/run" && env -i HOME="$work/home" PATH=/usr/bin:/bin FELT_PACE=0 FELT_SOUND=off \
     LC_ALL=C.UTF-8 sh -c "$line" </dev/null >"$work/out" 2>&1) || status=$?
  if [ "$status" != 0 ]; then
    fail "'$line' ended with status $status: $(head -c 400 "$work/out")"
  elif [ "$line" != "$command" ] && ! grep -q '^Usage: ' "$work/out"; then
    fail "'$line' printed no usage: $(head -c 400 "$work/out")"
  fi
done <<<"$commands"
# The scripted-mode example leaves the table's screen where it said.
grep -q 'P A S S' "$work/run/screen.txt" 2>/dev/null || fail "screen.txt holds no craps screen"

[ "$failures" = 0 ] && echo "the README's $count commands ran as written"
exit $((failures > 0))
