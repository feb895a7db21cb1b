#!/bin/sh
# The layering check passes on the tree as it is and fails, naming the line, on each
# include planted against the layers in a copy of it, and on a process exit planted in
# the numeric core.
set -u
src=$1
check=$src/tools/check_layers.sh
tmp=$(mktemp -d /tmp/zorvik_layers_XXXXXX)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

sh "$check" "$src" >"$tmp/out" || { cat "$tmp/out"; fail "the tree itself"; }

# In a fresh copy of the tree, file gets the line added; the check must then fail with
# output matching the pattern.
expect_caught() {
    file=$1 line=$2 pattern=$3
    rm -rf "$tmp/tree"
    mkdir "$tmp/tree"
    for d in base platform tui stats report state worksheet input shell app; do cp -r "$src/$d" "$tmp/tree/"; done
    printf '%s\n' "$line" >>"$tmp/tree/$file"
    if sh "$check" "$tmp/tree" >"$tmp/out"; then
        fail "$file with $line passed"
    fi
    grep -q "$pattern" "$tmp/out" || { cat "$tmp/out"; fail "$file not named"; }
}

# file to plant into, header it includes: each one points up or sideways.
while read -r file header; do
    expect_caught "$file" "#include \"$header\"" "^$file:[0-9]*: .*$header"
done <<'PLANTS'
stats/indices.cpp state/run_state.h
stats/bound.h tui/scr.h
stats/simulate.cpp platform/platform.h
platform/keydec.cpp tui/keys.h
platform/plat_posix.cpp tui/scr.h
platform/web/plat_web.cpp tui/kbd.h
platform/web/nothreads.cpp stats/pool.h
base/fmt.cpp platform/platform.h
tui/win.cpp stats/indices.h
report/report.cpp worksheet/compute.h
report/report.cpp state/run_state.h
worksheet/nav.cpp app/program.h
state/run_state.h worksheet/compute.h
state/run_state.cpp app/program.h
input/csv.cpp shell/cli.h
input/replay.cpp worksheet/field.h
input/dir.cpp tui/popup.h
shell/shell_report.cpp app/program.h
shell/shell_json.cpp app/help.h
tui/scr.cpp tui/kbd.h
tui/kbd.cpp tui/popup.h
tui/kbd.h tui/win.h
PLANTS

# file to plant into, the call planted: the numeric core must not end the process.
while read -r file call; do
    expect_caught "$file" "static void planted() { $call; }" "^$file:[0-9]*:.*$call"
done <<'PLANTS'
stats/cpm_tail.cpp std::abort()
stats/numerr.cpp std::exit(1)
stats/pool.cpp std::terminate()
stats/simulate.h _exit(2)
PLANTS
echo "layers test ok"
