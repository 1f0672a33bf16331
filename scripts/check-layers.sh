#!/bin/sh
# Holds every #include "..." of the sources to the layer table of HACKING.md:
# a row's first column is a folder, its second the folders (or files) its
# sources may include, or "anything". An include is looked for beside the
# file first, then from the top of the tree, as the compiler looks, and
# judged by where it really lands, so "../" cannot get around the table.
set -eu
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

# "folder|allowed allowed ..." for each row of the table (the backquotes are
# Markdown's, not the shell's).
# shellcheck disable=SC2016
rules="$(sed -n 's/^| `\([a-z]*\/\)` | \(.*\) | .* |$/\1|\2/p' HACKING.md | tr -d '`')"
if [ -z "$rules" ]; then
    echo "check-layers: no layer table found in HACKING.md" >&2
    exit 2
fi

# Where an include lands, from the top of the tree.
landing() {
    beside="$(dirname "$1")/$2"
    if [ -e "$beside" ]; then
        realpath -m --relative-to="$root" "$beside"
    else
        realpath -m --relative-to="$root" "$2"
    fi
}

report="$(echo "$rules" | while IFS='|' read -r folder allowed; do
    [ "$allowed" = anything ] || [ ! -d "$folder" ] && continue
    find "$folder" \( -name '*.cpp' -o -name '*.h' -o -name '*.c' \) | sort | while read -r file; do
        sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file" |
            while read -r included; do
                lands="$(landing "$file" "$included")"
                ok=0
                for place in $allowed; do
                    case "$lands" in
                    "$place"*) ok=1 ;;
                    esac
                done
                if [ "$ok" -eq 0 ]; then
                    echo "$file: #include \"$included\" reaches $lands, which $folder may not include"
                fi
            done
    done
done)"
if [ -n "$report" ]; then
    echo "$report"
    echo "check-layers: $(echo "$report" | wc -l) includes against the layer table of HACKING.md" >&2
    exit 1
fi
echo "every include keeps to the layer table of HACKING.md"
