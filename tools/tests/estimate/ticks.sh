# The tick stream of a run: 12 bytes a tick, one tick per counted point.
tool=$1
data=$(cd "$(dirname "$0")/../../../tests/data" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$tool" "$data/cutprogram/chained_vector.cut" --quality 2 --ticks "$tmp/ticks.dat"
echo "bytes: $(stat -c %s "$tmp/ticks.dat")"
echo "sha256: $(sha256sum < "$tmp/ticks.dat" | cut -d' ' -f1)"
# Every quality writes a stream of its own; quality 2's is the one above.
"$tool" "$data/cutprogram/chained_vector.cut" --ticks "$tmp/all" > /dev/null
cmp -s "$tmp/all.q2" "$tmp/ticks.dat" && echo "all.q2 is the quality 2 stream"
ls -A "$tmp"
