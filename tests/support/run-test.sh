#!/bin/sh
# Runs one test executable (with its arguments) with a temporary folder of its own, and
# fails it when it leaves anything there: every test removes what it made, also when it
# fails. The client's own temporary folder (ravtek-<uid>, where it makes its sheets and
# keeps them for the program's life) is the one thing a run may leave; it goes with the
# folder. Tests running side by side thus never share that folder either.
tmp=$(mktemp -d) || exit 1
TMPDIR=$tmp "$@"
status=$?
rm -rf "$tmp/ravtek-$(id -u)"
left=$(ls -A "$tmp")
if [ -n "$left" ]; then
  echo "left in the temporary folder:" $left >&2
  [ "$status" -eq 0 ] && status=1
fi
chmod -R u+rwx "$tmp" 2>/dev/null
rm -rf "$tmp"
exit "$status"
