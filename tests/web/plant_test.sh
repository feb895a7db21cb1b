#!/bin/sh
# The browser tests and the figures comparison catch real faults: each fault planted in a
# copy of the page (storage lost at each start, a wrong key code, no lock across tabs, no
# service worker, keys that never wake the threaded program, a missing isolation header,
# an upload's read still awaited after the program's end) must fail its browser test (a
# wrong key code the key check too), and a figure changed by one digit must fail the
# comparison.
# Usage: plant_test.sh PAGE_DIR NATIVE_ZORVIK NATIVE_FIGURES NATIVE_KEYS NATIVE_SESSION
set -u
page=$1 zorvik=$2 figures=$3 keys=$4 session=$5
here=$(dirname "$0")
tmp=$(mktemp -d /tmp/zorvik_plant_XXXXXX)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# file of the page | sed expression | the test that must fail (browser_test.mjs, with
# browser+keys the key check too; threads_test.mjs; or a group of page_test.mjs) | what
# the plant is
while IFS='|' read -r file expr test what; do
    rm -rf "$tmp/page"
    cp -r "$page" "$tmp/page"
    # The program's script comes in both builds (the tests run the threaded one where
    # the page is isolated): the fault goes into both.
    files=$file
    [ "$file" = zorvik.js ] && files="zorvik.js zorvik-mt.js"
    for f in $files; do
        sed -i "$expr" "$tmp/page/$f"
        if cmp -s "$page/$f" "$tmp/page/$f"; then fail "$what: nothing planted in $f"; fi
    done
    case $test in
        browser|browser+keys) run="node $here/browser_test.mjs $tmp/page $zorvik" ;;
        threads) run="node $here/threads_test.mjs $tmp/page $session" ;;
        *) run="node $here/page_test.mjs $tmp/page $zorvik --only $test" ;;
    esac
    if $run >"$tmp/out" 2>&1; then
        cat "$tmp/out"
        fail "$what passed the $test tests"
    fi
    grep -q '^FAIL ' "$tmp/out" || { cat "$tmp/out"; fail "$what: no step named"; }
    echo "caught: $what ($(grep '^FAIL ' "$tmp/out" | cut -c1-100))"
    # A fault in the key table fails the decoding check as well.
    if [ "$test" = browser+keys ] &&
       node "$here/keys_test.mjs" "$tmp/page/page.js" "$keys" >"$tmp/out" 2>&1; then
        fail "$what passed the key check"
    fi
done <<'PLANTS'
zorvik.js|s/indexedDB.open(DB,1)/indexedDB.open(DB+Math.random(),1)/|browser|storage of its own at each start
page.js|s/ArrowDown:.'\\x1b\[B'/ArrowDown:'\\x1b[A'/|browser+keys|Down sent as Up
zorvik.js|s/return navigator.locks?navigator.locks.request(LOCK,fn):fn()/return fn()/|tabs|no lock across the tabs
page.js|s/navigator.serviceWorker.register('sw.js')/Promise.reject()/|offline|no service worker
page.js|s/Atomics.notify(words, sh.at);//|browser|the threaded program never woken by a key
sw.js|s/headers.set('Cross-Origin-Embedder-Policy', 'require-corp');//|threads|no isolation header
page.js|s/run.endJobs(null);//|upload|an upload's read awaited past the program's end
PLANTS

# A stand-in for the web figures: the native text with one figure changed.
"$figures" | sed '0,/Cpm Lower Bound =/s/\(Cpm Lower Bound = *[0-9]*\.[0-9]*\)[0-9]/\19/' >"$tmp/changed"
printf 'process.stdout.write(require("fs").readFileSync(%s));\n' "\"$tmp/changed\"" >"$tmp/figures.js"
if sh "$here/cross_build.sh" "$figures" "$tmp/figures.js" >"$tmp/out" 2>&1; then
    fail "a changed figure passed the comparison"
fi
grep -q '^FAIL: the browser build' "$tmp/out" || { cat "$tmp/out"; fail "the comparison named no figure"; }
echo "caught: a changed figure"
echo "plant test ok"
