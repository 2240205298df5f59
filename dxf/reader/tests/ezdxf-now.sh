#!/usr/bin/env bash
# Writes the independent writer's drawings into a fresh folder and runs the
# tests that read them there:  ezdxf-now.sh MAKE_DRAWINGS.py TESTS [FILTER]
# (the filter of the tests to run; by default those of the reader).
# Skipped (77) where Debian's python3-ezdxf is not installed.
set -u
python=/usr/bin/python3
if ! "$python" -c 'import ezdxf' 2> /dev/null; then
  echo "skipped: python3-ezdxf is not installed"
  exit 77
fi
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"$python" "$1" "$dir" || exit 1
QEL_DXF_EZDXF_DIR=$dir "$2" --gtest_filter="${3:-DXFIndependentWriter*}"
