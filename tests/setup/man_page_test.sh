#!/usr/bin/env bash
# A manual page formats without warnings (mandoc's lint, or groff's warnings where mandoc is not
# installed) and its text has no blank before punctuation, which is what a font macro on a line
# of its own followed by ", ..." gives.
set -uo pipefail
page=$1

if command -v mandoc >/dev/null; then
  report=$(mandoc -T lint -W warning "$page" 2>&1)
  text=$(mandoc -T ascii "$page")
elif command -v groff >/dev/null; then
  report=$(groff -man -ww -z "$page" 2>&1)
  text=$(groff -man -T ascii "$page" 2>/dev/null)
elif [[ " ${FELT_TESTS_WITHOUT//,/ } " == *" manual "* ]]; then
  echo "left out on request: FELT_TESTS_WITHOUT names manual"
  exit 77
else
  echo "this check needs the Debian package mandoc, which is not installed (./test installs it);"
  echo "FELT_TESTS_WITHOUT=manual leaves the manual tests out on purpose"
  exit 1
fi

status=0
if [ -n "$report" ]; then
  printf '%s\n' "$report"
  status=1
fi
# Overstruck bold and underline (x BS x, _ BS x) to plain text first.
plain=$(printf '%s\n' "$text" | sed 's/.\x08//g')
if stray=$(printf '%s\n' "$plain" | grep -E '[[:alnum:])] +[,;:]|[[:alnum:])] +\.( |$)'); then
  echo "blank before punctuation in the formatted page:"
  printf '%s\n' "$stray"
  status=1
fi
exit $status
