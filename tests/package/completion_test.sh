#!/bin/bash
# The bash completion, loaded into bash and asked for the completions of partial command
# lines in a directory of batch files, other files and folders; and every option that
# zorvik --help names is offered.
set -u
script=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
bin=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
tmp=$(mktemp -d /tmp/zorvik_comp_XXXXXX)
trap 'rm -rf "$tmp"' EXIT
fails=0

cd "$tmp" || exit 1
# [ab].dat and a.dat: a name that is also a pattern must not turn into another name.
touch run1.dat SHIFT1.DAT notes.txt 'my run.dat' run1.out '[ab].dat' a.dat
mkdir -p sub/deep old.dat
touch sub/x.dat sub/y.txt
# shellcheck source=/dev/null
. "$script" || { echo "FAIL: the script does not load"; exit 1; }
[ "$(complete -p zorvik)" = "complete -F _zorvik zorvik" ] || { echo "FAIL: not registered"; exit 1; }

# The completions of LINE (the cursor at its end), sorted, one "|" between them. The words
# are split as bash splits them: at blanks, and "=" a word of its own.
complete_line()
{
    local line=$1
    local -a words
    read -ra words <<<"${line//=/ = }"
    [ "${line: -1}" = " " ] && words+=("")
    COMP_WORDS=("${words[@]}")
    COMP_CWORD=$((${#words[@]} - 1))
    COMP_LINE=$line
    COMP_POINT=${#line}
    COMPREPLY=()
    _zorvik zorvik "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}" 2>/dev/null
    [ ${#COMPREPLY[@]} -eq 0 ] || printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | paste -sd'|' -
}

all_options='--alpha|--chart|--column|--confidence|--decimal-comma|--details|--format|--help|--histogram|--label|--lower-bound|--lsl|--mean|--output|--report|--sigma|--subgroup|--target|--tests|--usl|--version|--within|-V|-h|-o|-r'
while IFS='#' read -r line want; do
    got=$(complete_line "$line")
    if [ "$got" != "$want" ]; then
        echo "FAIL: '$line': got '$got', want '$want'"
        fails=$((fails + 1))
    fi
done <<EOF_CASES
zorvik --rep#--report
zorvik --h#--help|--histogram
zorvik -#$all_options
zorvik #SHIFT1.DAT|[ab].dat|a.dat|my run.dat|run1.dat
zorvik [#[ab].dat
zorvik r#run1.dat
zorvik sub/#
zorvik --report #SHIFT1.DAT|[ab].dat|a.dat|my run.dat|old.dat|run1.dat|sub
zorvik -r S#SHIFT1.DAT
zorvik --report sub/#sub/deep|sub/x.dat
zorvik --report run1.dat #SHIFT1.DAT|[ab].dat|a.dat|my run.dat|old.dat|run1.dat|sub
zorvik run1.dat -r x.dat r#run1.dat
zorvik --report=S#SHIFT1.DAT
zorvik --report a.dat --output #SHIFT1.DAT|[ab].dat|a.dat|my run.dat|notes.txt|old.dat|run1.dat|run1.out|sub
zorvik -o run1.#run1.dat|run1.out
zorvik --output=n#notes.txt
zorvik -o x.out --rep#--report
zorvik --report a.dat --format #csv|html|json|text
zorvik --format=j#json
zorvik --format=h#html
zorvik --report a.dat --alpha #
zorvik --report a.dat --lsl #
zorvik --report a.dat --column #
zorvik --report a.dat --subgroup 5 --within #mr|pooled|rbar|sbar
zorvik --report a.dat --chart #r|s
zorvik --report a.dat --subgroup #
zorvik -- -#
zorvik --report a.dat --histogram -#$all_options
EOF_CASES

# Every option of the help, whatever else the help will grow.
got=$(complete_line "zorvik -")
for opt in $("$bin" --help | grep -oE '(^|[ ,])--?[A-Za-z][A-Za-z-]*' | tr -d ' ,' | sort -u); do
    case "|$got|" in
    *"|$opt|"*) ;;
    *) echo "FAIL: $opt of the help is not completed"; fails=$((fails + 1)) ;;
    esac
done
[ $fails -eq 0 ] || exit 1
echo "completion ok"
