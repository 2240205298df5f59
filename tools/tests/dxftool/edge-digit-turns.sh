# Drawings of the independent writer (the kept copies) on the edge of what
# their texts tell, read and put on a board: a circle an eight-digit writer
# wrote as 848.99138 to 1208.9914 and one written as 0 to 360 are circle
# carvings; a 359-degree arc at 10^9 degrees, arcs a last digit short of a
# turn (0.0 to 359.99, 0.0 to 359.9, 110.55 to 470.54) keep their spans; a
# sliver of 0.0005 degrees of a circle of radius 2 is named in the report,
# with its span, as an arc shorter than a cell for its angles.
# Light polylines with a bulge of 8e7 between vertices 5e-7 apart keep that
# arc (a circle of radius 10 all but 2.9e-6 degrees) on the board.
source "$(dirname "$0")/../dxftool-start.bash"
cd "$data/dxf/ezdxf" || exit 1
for drawing in few-digit-turns nearly-full-bulges; do
  "$dxftool" "$drawing.dxf" --board "$tmp/out.mpc"
  echo "dxftool: $?"
  "$projecttool" "$tmp/out.mpc"
  echo "projecttool: $?"
done
