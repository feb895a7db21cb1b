#!/bin/sh
# The browser build's figures against the terminal build's: the same inputs, the same
# seeds. Every figure as the program formats it must be equal, with no tolerance: any
# line that differs is shown and fails the comparison. The lines of raw bits ("bits ...")
# are held against each other too and every difference is shown: the web C library's
# sine and cosine differ from glibc's in the last place now and then, which is allowed
# as long as no figure the program shows or writes changes.
# Usage: cross_build.sh NATIVE_FIGURES WEB_FIGURES_JS (either browser build's)
set -u
native=$1 web=$2
tmp=$(mktemp -d /tmp/zorvik_cross_XXXXXX)
trap 'rm -rf "$tmp"' EXIT
"$native" >"$tmp/native" || { echo "FAIL: the native figures did not run"; exit 1; }
# Debian's emscripten output under Node 20 needs the fetch of its own.
node --no-experimental-fetch "$web" >"$tmp/web" || { echo "FAIL: the web figures did not run"; exit 1; }
for build in native web; do
    grep -v '^bits ' "$tmp/$build" >"$tmp/$build.figures"
    grep '^bits ' "$tmp/$build" >"$tmp/$build.bits"
done
lines=$(wc -l <"$tmp/native.figures")
[ "$lines" -gt 100 ] || { echo "FAIL: only $lines lines of figures"; exit 1; }
if ! diff -u "$tmp/native.figures" "$tmp/web.figures" >"$tmp/diff"; then
    echo "FAIL: the browser build's figures differ from the terminal build's:"
    cat "$tmp/diff"
    exit 1
fi
bits=$(wc -l <"$tmp/native.bits")
if ! diff "$tmp/native.bits" "$tmp/web.bits" >"$tmp/bitdiff"; then
    echo "bits that differ in the last place (native <, web >), no figure changed by them:"
    grep '^[<>]' "$tmp/bitdiff"
fi
[ "$(wc -l <"$tmp/web.bits")" -eq "$bits" ] || { echo "FAIL: the bit lines do not pair up"; exit 1; }
echo "cross-build figures equal ($lines lines of figures; $bits lines of bits compared)"
