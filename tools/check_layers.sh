#!/bin/sh
# Fails when a folder includes a header of a layer above it (or, inside tui/, the screen
# or the keyboard one of the windows above them), or when the numeric core
# names a process exit. The allowed edges are those
# the libraries link along (CMakeLists.txt); state/ holds the run record, a layer under
# the worksheet; input/ (the readers) and shell/ (the shell's reports) sit under app/.
# Usage: check_layers.sh [source root]
root=${1:-$(dirname "$0")/..}
cd "$root" || exit 2

# The layers each folder may include besides itself.
allowed() {
    case $1 in
    base) echo "" ;;
    platform) echo "base" ;;
    tui) echo "platform base" ;;
    stats) echo "base" ;;
    report) echo "tui platform stats base" ;;
    state) echo "" ;;
    worksheet) echo "report stats tui state base" ;;
    input) echo "platform base" ;;
    shell) echo "input worksheet report stats tui platform state base" ;;
    app) echo "shell input worksheet report stats tui platform state base" ;;
    esac
}

# The layer of a header or source path: its folder.
layer_of() {
    echo "${1%%/*}"
}

bad=0
for dir in base platform tui stats report state worksheet input shell app; do
    [ -d "$dir" ] || continue
    # A platform's own folder (platform/web/) is part of its layer.
    for file in "$dir"/*.h "$dir"/*.cpp "$dir"/*/*.h "$dir"/*/*.cpp; do
        [ -f "$file" ] || continue
        from=$(layer_of "$file")
        ok=" $from $(allowed "$from") "
        # #include "dir/name.h" lines only: system headers are not ours.
        grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]*/' "$file" |
            sed 's/^\([0-9]*\):.*"\([^"]*\)".*/\1 \2/' >"${TMPDIR:-/tmp}/layers.$$"
        while read -r line header; do
            to=$(layer_of "$header")
            case $ok in
            *" $to "*) ;;
            *)
                echo "$file:$line: $from may not include $header (layer $to is not below it)"
                bad=1
                ;;
            esac
        done <"${TMPDIR:-/tmp}/layers.$$"
    done
done
rm -f "${TMPDIR:-/tmp}/layers.$$"

# Inside tui/, the screen primitives come first and the keyboard (keys and what a click
# means) next, under the windows and pop-ups a click may hit: those tell it through hooks.
for file in tui/scr.h tui/scr.cpp tui/kbd.h tui/kbd.cpp; do
    [ -f "$file" ] || continue
    case $file in
    tui/scr.*) below="tui/scr.h" ;;
    *) below="tui/scr.h tui/kbd.h" ;;
    esac
    grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*"tui/[^"]*"' "$file" |
        sed 's/^\([0-9]*\):.*"\([^"]*\)".*/\1 \2/' >"${TMPDIR:-/tmp}/layers.$$"
    while read -r line header; do
        case " $below " in
        *" $header "*) ;;
        *)
            echo "$file:$line: may not include $header (it sits above ${file%.*} in tui)"
            bad=1
            ;;
        esac
    done <"${TMPDIR:-/tmp}/layers.$$"
done
rm -f "${TMPDIR:-/tmp}/layers.$$"

# The numeric core reports through its error hook and never ends the process itself.
if grep -nE '(^|[^_[:alnum:]])(abort|exit|_exit|_Exit|quick_exit|terminate|fatal_error)[[:space:]]*[(]' \
    stats/*.h stats/*.cpp; then
    echo "stats may not end the process (the lines above)"
    bad=1
fi
[ $bad -eq 0 ] && echo "layers ok"
exit $bad
