# The tool refuses to write its output over its input, and leaves it as it was.
tool=$1
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cp "$here/../../../tests/data/vcarve/bar.txt" "$tmp/bar.txt"
before=$(cksum < "$tmp/bar.txt")
"$tool" --output "$tmp/bar.txt" "$tmp/bar.txt" > "$tmp/out" 2> "$tmp/err"
echo "status $?"
sed "s|$tmp|TMP|g" "$tmp/err"
echo "stdout $(wc -c < "$tmp/out") bytes"
[ "$(cksum < "$tmp/bar.txt")" = "$before" ] && echo "input unchanged"
"$tool" --picture "$tmp/bar.txt" "$tmp/bar.txt" 2>&1 | sed "s|$tmp|TMP|g"
[ "$(cksum < "$tmp/bar.txt")" = "$before" ] && echo "input unchanged"
"$tool" --output "$tmp/a.out" --picture "$tmp/a.out" "$tmp/bar.txt" 2>&1 | sed "s|$tmp|TMP|g"
ls "$tmp"
