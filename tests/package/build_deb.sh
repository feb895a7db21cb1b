# Sourced by the package tests: builds the Debian package of build tree $build into a
# fresh temporary directory $tmp (removed at exit), sets $deb to it, defines fail.
tmp=$(mktemp -d /tmp/zorvik_pkg_XXXXXX)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

cpack -G DEB -B "$tmp/out" --config "$build/CPackConfig.cmake" >"$tmp/cpack.log" 2>&1 ||
    { cat "$tmp/cpack.log"; fail "cpack"; }
deb=$(ls "$tmp"/out/*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || fail "no package built"
