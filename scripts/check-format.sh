#!/bin/sh
# Fails when a source file differs from the committed .clang-format.
set -eu
cd "$(dirname "$0")/.."
find engine actors game shared desktop web hall fixtures tools tests bench \( -name '*.cpp' -o -name '*.h' -o -name '*.c' \) -print0 |
    xargs -0 clang-format --dry-run --Werror
