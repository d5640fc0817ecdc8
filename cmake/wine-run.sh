#!/bin/sh
# Runs a Windows program under Wine (the cross-build's emulator) with its
# output through a file. The first Wine program of a prefix starts Wine's
# server and background services (and the desktop, for a window), and they
# keep that program's output open until the last Wine program ends: ctest
# would wait on the first test for every other one. A file they keep open
# holds no one up.
wine=$1
shift
out=$(mktemp) || exit 125
"$wine" "$@" >"$out" 2>&1 </dev/null
rc=$?
cat "$out"
rm -f "$out"
exit $rc
