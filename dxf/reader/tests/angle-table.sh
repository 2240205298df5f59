#!/usr/bin/env bash
# Writes the table of angle texts (angle_table.py) into a fresh folder and
# runs the test that reads it:  angle-table.sh ANGLE_TABLE.py TESTS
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
QEL_DXF_ANGLE_TABLE_DIR=$dir "$2" --gtest_filter='DXFAngleTable.*'
