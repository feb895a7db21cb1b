#!/bin/sh
# Builds the Debian package from the build tree, unpacks it into a temporary root and runs
# what it installed there: no terminal, no installation on this machine.
set -u
build=$1
version=$2
. "$(dirname "$0")/build_deb.sh"

[ "$(dpkg-deb -f "$deb" Package)" = zorvik ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "version $(dpkg-deb -f "$deb" Version)"
# Dependencies come from the binary's libraries only.
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
echo "$depends" | grep -q 'libc6' || fail "no libc6 in: $depends"
echo "$depends" | grep -Eq 'libncursesw6|libtinfo6' || fail "no curses library in: $depends"
for field in Recommends Suggests Pre-Depends; do
    [ -z "$(dpkg-deb -f "$deb" $field)" ] || fail "unexpected $field"
done
dpkg-deb -c "$deb" | awk '{print $6}' | sort >"$tmp/files"
for f in ./usr/bin/zorvik ./usr/share/man/man1/zorvik.1.gz ./usr/share/doc/zorvik/copyright \
    ./usr/share/doc/zorvik/changelog.gz ./usr/share/bash-completion/completions/zorvik; do
    grep -qx "$f" "$tmp/files" || { cat "$tmp/files"; fail "missing $f"; }
done
echo "size: $(stat -c %s "$deb") bytes"

root=$tmp/root
dpkg-deb -x "$deb" "$root" || fail "unpack"
bin=$root/usr/bin/zorvik
out=$("$bin" --version </dev/null 2>&1) || fail "--version status"
[ "$out" = "zorvik $version" ] || fail "--version said: $out"
zcat "$root/usr/share/man/man1/zorvik.1.gz" | cmp -s - "$(dirname "$0")/../../docs/zorvik.1" ||
    fail "the packaged manual page is not docs/zorvik.1"
# The changelog's newest entry is this version, by the package's maintainer.
top=$(zcat "$root/usr/share/doc/zorvik/changelog.gz" | head -n 1)
[ "$top" = "zorvik ($version) unstable; urgency=medium" ] || fail "changelog starts: $top"
signer=$(zcat "$root/usr/share/doc/zorvik/changelog.gz" | sed -n 's/^ -- \(.*>\)  .*/\1/p' | head -n 1)
[ "$signer" = "$(dpkg-deb -f "$deb" Maintainer)" ] || fail "changelog signed by: $signer"
# A report from the shell, with no terminal: the values 1 to 5 (mean 3, divisor-n
# deviation sqrt(2)) and a comment line.
printf '# five parts\n1\n2\n3\n4\n5\nQ\n' >"$tmp/five.dat"
stars=**********************************************************************
printf 'Sample Statistics...\nNumber Data Values  =    5.\nSample Mean Value   =         3.\nSample Std.Deviation=  1.414214.\nMaximum Data Value  =         5\nMinimum Data Value  =         1\n%s\n\n' "$stars" >"$tmp/want"
(cd "$tmp" && "$bin" --report five.dat </dev/null >"$tmp/got" 2>"$tmp/err") || fail "--report status"
cmp -s "$tmp/want" "$tmp/got" || { diff "$tmp/want" "$tmp/got"; fail "--report output"; }
[ ! -s "$tmp/err" ] || fail "--report said: $(cat "$tmp/err")"
"$bin" --report "$tmp/none.dat" </dev/null >/dev/null 2>&1
[ $? -eq 1 ] || fail "--report of a missing file: not status 1"
echo "package ok"
