#!/bin/sh
# Runs each `./scripts/build.sh` command that README.md and HACKING.md show,
# as written, under sh (dash on Debian, which ends a script on a shift past
# the end), and the one scripts/test.sh runs. A stand-in cmake records its
# calls: each command must get through the set-up to cmake's configure and
# build of the folder it names, and succeed; a stand-in npm, that a test
# build installs the browser test's packages into its folder.
# Usage: build_commands.sh SOURCE_FOLDER
set -eu

source=$(realpath "$1")
scratch=$(mktemp -d "${TMPDIR:-/tmp}/rockjaw-commands.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
failures=0

mkdir -p "$scratch/bin" "$scratch/tree/tests/web"
cp -r "$source/scripts" "$scratch/tree/"
cp "$source/tests/web/package.json" "$source/tests/web/package-lock.json" "$scratch/tree/tests/web/"
cat >"$scratch/bin/cmake" <<'STANDIN'
#!/bin/sh
echo "cmake $*" >>"$CMAKE_CALLS"
STANDIN
cat >"$scratch/bin/npm" <<'STANDIN'
#!/bin/sh
echo "npm $* in $PWD" >>"$CMAKE_CALLS"
mkdir -p node_modules
STANDIN
chmod +x "$scratch/bin/cmake" "$scratch/bin/npm"

# The indented (code) lines of the documents that run build.sh, without
# their comments.
commands=$(sed -n 's/^    \(\.\/scripts\/build\.sh[^#]*\).*/\1/p' "$source/README.md" \
    "$source/HACKING.md" | sed 's/ *$//' | sort -u)
[ -n "$commands" ] || {
    echo "FAIL: expected build.sh commands in README.md and HACKING.md" >&2
    exit 1
}
test_command="./scripts/build.sh test build-sanitize -DROCKJAW_SANITIZE=ON"

check() {
    command=$1
    folder=$2
    : >"$scratch/calls"
    if ! (cd "$scratch/tree" && CMAKE_CALLS="$scratch/calls" PATH="$scratch/bin:$PATH" \
        sh -c "$command" >"$scratch/output" 2>&1); then
        echo "FAIL: '$command' under sh: $(cat "$scratch/output")" >&2
        failures=$((failures + 1))
    elif ! grep -q "^cmake -S \. -B $folder " "$scratch/calls" ||
        ! grep -q "^cmake --build $folder " "$scratch/calls"; then
        echo "FAIL: '$command' to configure and build $folder, got: $(cat "$scratch/calls")" >&2
        failures=$((failures + 1))
    fi
}

whole_lines=$(printf '\nx')
whole_lines=${whole_lines%x}
spaces=$IFS
IFS=$whole_lines
for command in $commands; do
    IFS=$spaces
    check "$command" build
done
IFS=$spaces
check "$test_command" build-sanitize
grep -q "^npm ci .* in $scratch/tree/build-sanitize/tests/web$" "$scratch/calls" || {
    echo "FAIL: a test build to install the browser test's packages, got: $(cat "$scratch/calls")" >&2
    failures=$((failures + 1))
}
grep -q "DROCKJAW_SANITIZE=ON" "$scratch/calls" || {
    echo "FAIL: the options after the folder handed to cmake, got: $(cat "$scratch/calls")" >&2
    failures=$((failures + 1))
}
[ "$failures" -eq 0 ] || exit 1
echo "build commands: $(echo "$commands" | wc -l) from the documents and test.sh's, under sh"
