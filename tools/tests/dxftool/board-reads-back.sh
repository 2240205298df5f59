# A drawing turned into a project reads back as one board: a line from
# (0, 0) to (3, 4) in inches makes a board of 4 by 5 inches (half-inch
# margins) at 128 cells per inch, 512 by 640 cells, with one outline carving
# 3 by 4 inches (384 by 512 cells) at the margin (64, 64).
source "$(dirname "$0")/../dxftool-start.bash"
"$dxftool" "$data/dxf/ezdxf/r12-layouts.dxf" --board "$tmp/out.mpc" > /dev/null
echo "dxftool: $?"
"$projecttool" "$tmp/out.mpc"
echo "projecttool: $?"
