#!/usr/bin/env bash
# Fails when a C++ file of the tree is not formatted as .clang-format says; `clang-format -i` mends it.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

install_missing clang-format
cd "$ROOT"
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror
echo "formatting: every file as .clang-format says"
