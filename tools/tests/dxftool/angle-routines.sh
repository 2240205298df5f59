# Circles written as ARCs (a to a + 360) and whole ellipses whose angles
# one routine printed and whose other numbers another (independent
# writers' drawings: ezdxf's printed again, and dxf-doc's own): "%g"
# angles beside "%.6f" coordinates, a "%g" drawing under a header whose
# $DIMSCALE reads 1.234567 and whose date has every digit, Python's
# str(round(x, 9)) ("2.0" to "8.283185307"), single-precision floats, and
# dxf-doc's toFixed(4) with whole numbers bare ("0" to "6.2832"). Every
# circle is a circle carving, every whole ellipse whole without a remark,
# the arc of 359.5 degrees in each drawing an outline; nothing is named
# as smaller than a cell.
source "$(dirname "$0")/../dxftool-start.bash"
cd "$data/dxf" || exit 1
for drawing in ezdxf/routines-f6-g ezdxf/routines-header ezdxf/routines-round9 ezdxf/routines-float32 \
               exporters/dxf-doc-small; do
  "$dxftool" "$drawing.dxf" --board "$tmp/out.mpc"
  echo "dxftool: $?"
  "$projecttool" "$tmp/out.mpc"
  echo "projecttool: $?"
done
