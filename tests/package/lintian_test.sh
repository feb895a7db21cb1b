#!/bin/sh
# Debian's package checker finds no error and no warning in the package built from the
# build tree. Its informational notes are shown but pass.
set -u
build=$1
. "$(dirname "$0")/build_deb.sh"

# --no-cfg: a lintianrc of this machine's user must not change the verdict. Root gets a
# line on standard error saying it should not run lintian; that line is no finding.
lintian --no-cfg --display-info "$deb" >"$tmp/out.txt" 2>"$tmp/err.txt"
status=$?
cat "$tmp/out.txt"
grep -v 'running with root privileges is not recommended' "$tmp/err.txt"
grep -q '^[EW]: ' "$tmp/out.txt" && fail "lintian found errors or warnings"
[ $status -eq 0 ] || fail "lintian status $status"
grep -v 'running with root privileges is not recommended' "$tmp/err.txt" | grep -q . &&
    fail "lintian complained"
echo "lintian ok"
