#!/usr/bin/env bash
# Every C++ source of the project is formatted as .clang-format says. Usage: check_format.sh TOP.
# The sources are the files git tracks; outside a git checkout, those below TOP outside the build
# folders. A missing clang-format fails the check: scripts/deps.sh installs it.
set -euo pipefail
top="$1"
cd "$top"

if ! command -v clang-format >/dev/null; then
    echo "clang-format is not installed; scripts/deps.sh installs it" >&2
    exit 1
fi

files=()
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    while IFS= read -r -d '' file; do
        # A file deleted but not yet committed is no source any more.
        [ -f "$file" ] && files+=("$file")
    done < <(git ls-files -z -- '*.cpp' '*.h')
else
    while IFS= read -r -d '' file; do
        files+=("$file")
    done < <(find . \( -path './build*' -o -path './.git' \) -prune -o \
                  -type f \( -name '*.cpp' -o -name '*.h' \) -print0)
fi
if ((${#files[@]} == 0)); then
    echo "no sources found below $top" >&2
    exit 1
fi

clang-format --dry-run --Werror "${files[@]}"
echo "${#files[@]} sources formatted as .clang-format says"
