#!/usr/bin/env bash
# Fails when a tracked C++ file is not as clang-format (with the repository's .clang-format) would
# write it, and names each such file; `clang-format -i FILE` mends it.
#
#   tools/check_format.sh [ROOT]     ROOT defaults to the repository this script is in
set -euo pipefail

root="${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"
cd "$root"

mapfile -t files < <(git ls-files '*.cpp' '*.hpp' '*.h' '*.cc')
[[ ${#files[@]} -eq 0 ]] && exit 0

# One clang-format over every file; its complaints start with the file's name.
if ! report=$(clang-format --dry-run -Werror "${files[@]}" 2>&1); then
  printf '%s\n' "$report" | grep -oE '^[^ :]+\.(cpp|hpp|h|cc):' | sed 's/:$//' | sort -u |
    sed 's/^/not clang-formatted: /' >&2
  exit 1
fi
