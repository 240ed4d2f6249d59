#!/usr/bin/env bash
# A copy of the source tree without git, as a release tarball unpacks, finds its C++ files as a
# checkout does: `make check-format` passes there, and fails once an unformatted file is added.
#   check_format_without_git.sh SOURCE_DIR
set -euo pipefail
source=$1
copy=$(mktemp -d "${TMPDIR:-/tmp}/converter-tree.XXXXXXXX")
trap 'rm -rf "$copy"' EXIT
tar -C "$source" --exclude='./build*' --exclude=./.git -cf - . | tar -C "$copy" -xf -

# The packages are those of the build that runs this; nothing comes on standard input, so a
# check that reads it instead of files finds it empty and passes, and fails the test below.
check_format() {
    env -u MAKEFLAGS -u MAKELEVEL make -C "$copy" --no-print-directory PACKAGES= check-format \
        < /dev/null 2>&1
}

if ! report=$(check_format) || ! grep -q '^check-format: [1-9][0-9]* files formatted$' <<< "$report"
then
    echo "FAIL: make check-format on the tree's own files: $report"
    exit 1
fi
printf 'int  unformatted( ){return 1;}\n' > "$copy/app/Unformatted.cpp"
if report=$(check_format) || ! grep -q 'app/Unformatted.cpp' <<< "$report"; then
    echo "FAIL: make check-format with an unformatted app/Unformatted.cpp: $report"
    exit 1
fi
echo "a tree without git: its files pass check-format, an unformatted one fails it"
