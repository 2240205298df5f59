# Drawings of the independent writer (the kept copies) whose angle texts
# are exact at their writer's precision, read and put on a board: arcs it
# writes as 100.0 to 99.95, 10.0 to 9.95, 1.0 to 0.95, 100.0 to 99.99,
# -270.0 to 89.95, -300.0 to 59.99 and -413.0 to -53.01 keep spans of
# 359.95 and 359.99 degrees, and its ellipse from 1.0 to 0.95 is taken
# whole with a remark; the same kind of drawing printed with "%g" keeps
# 100 to 99.5, 10 to 9.5, 1 to 0.5 and -300 to 59.5 as arcs of 359.5 and
# 99.5 to 100, 9.5 to 10 as slivers of 0.5 degrees (named, with their
# spans, as arcs shorter than a cell for their angles: their circles are
# not), its ellipses from 1 to 0.5 and 10 to 9.5 whole with a remark;
# circles of radius 0.56 to 8.9 mm near 10^6 degrees printed with "%.16g",
# "%.11f" and "%.12f" are circle carvings, none named as smaller than a
# cell.
source "$(dirname "$0")/../dxftool-start.bash"
cd "$data/dxf/ezdxf" || exit 1
for drawing in writer-precision-ezdxf writer-precision-g writer-precision-turns; do
  "$dxftool" "$drawing.dxf" --board "$tmp/out.mpc"
  echo "dxftool: $?"
  "$projecttool" "$tmp/out.mpc"
  echo "projecttool: $?"
done
