#!/bin/sh
# The manual page renders without a single warning, through groff and through man.
page=$1
out=$(groff -man -ww -z "$page" 2>&1) || { echo "groff failed: $out"; exit 1; }
[ -z "$out" ] || { echo "groff warnings:"; echo "$out"; exit 1; }
if command -v man >/dev/null; then
    out=$(MANWIDTH=80 MAN_KEEP_FORMATTING= man --warnings -l "$page" 2>&1 >/dev/null) ||
        { echo "man failed: $out"; exit 1; }
    [ -z "$out" ] || { echo "man warnings:"; echo "$out"; exit 1; }
fi
# Every section a reader looks for is there.
for s in NAME SYNOPSIS DESCRIPTION OPTIONS "SCREENS AND KEYS" "BATCH FILES" "REPORT FILES" \
    "EXIT STATUS" ENVIRONMENT FILES EXAMPLES; do
    grep -q "^\.SH \"*$s\"*\$" "$page" || { echo "no section $s"; exit 1; }
done
