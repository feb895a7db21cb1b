#!/bin/sh
# What make install puts under DESTDIR and PREFIX, and make uninstall takes away again.
set -u
src=$1
build=$2
tmp=$(mktemp -d /tmp/zorvik_inst_XXXXXX)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

DESTDIR=$tmp cmake --install "$build" --prefix /opt/zv --component program >/dev/null || fail install
want="./opt/zv/bin/zorvik
./opt/zv/share/bash-completion/completions/zorvik
./opt/zv/share/man/man1/zorvik.1.gz"
got=$(cd "$tmp" && find . -type f | sort)
[ "$got" = "$want" ] || fail "installed: $got"
[ -x "$tmp/opt/zv/bin/zorvik" ] || fail "not executable"
make -s -C "$src" uninstall DESTDIR="$tmp" PREFIX=/opt/zv >/dev/null || fail uninstall
[ -z "$(find "$tmp" -type f)" ] || fail "left behind: $(find "$tmp" -type f)"
echo "install ok"
