#!/usr/bin/env bash
# Fails when an object of a core library was compiled with a widget,
# OpenGL, GLU or EGL header, or with a header from a GUI library's folder,
# as the compiler itself recorded it in ninja's dependency log: what was
# really read, however the include line spelled it and whatever header it
# came through. Every object of every core library must have a record
# (build first). Arguments: the ninja program, the build folder and the
# libraries file CMake writes there (name, tier, folder, sources).
set -euo pipefail
ninja=$1 build=$2 libs=$3
cd "$build"
core=()
# Every library's folder (as written, and as the records spell it, relative
# to the build folder) with its tier: a header belongs to the library of the
# deepest folder holding it (shell/core/ is a core library inside the GUI
# library's shell/).
dirs=()
while IFS=$'\t' read -r name tier dir sources; do
  [ "$tier" = core ] && core+=("$name")
  dirs+=("$tier $dir/" "$tier $(realpath -m --relative-to="$build" "$dir")/")
done < "$libs"
[ ${#core[@]} -gt 0 ] || { echo "no core library in $libs"; exit 1; }
corealt=$(printf '%s|' "${core[@]}")
objects='(^|/)CMakeFiles/('"${corealt%|}"')\.dir/.*\.o$'

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$ninja" -C "$build" -t targets all | sed -n 's/: [^:]*$//p' | grep -E "$objects" | sort -u > "$tmp/objects"
"$ninja" -C "$build" -t deps > "$tmp/deps"
printf '%s\n' "${dirs[@]}" > "$tmp/dirs"

awk -v objects="$objects" -v dirfile="$tmp/dirs" -v listed="$tmp/objects" '
  BEGIN {
    while ((getline d < dirfile) > 0) {
      t = substr(d, 1, index(d, " ") - 1)
      d = substr(d, index(d, " ") + 1)
      if (d != "/") { dir[++nd] = d; tier[nd] = t }
    }
    while ((getline o < listed) > 0) want[o] = 1
    bad = "/(QtWidgets|QtOpenGL|QtOpenGLWidgets)/|/QtGui/qopengl|(^|/)(GL|GLES[0-9]*|EGL|KHR)/|/glu\\.h$"
  }
  /^[^ \t]/ {
    target = $0
    sub(/: #deps.*$/, "", target)
    inCore = target ~ objects
    if (inCore) seen[target] = 1
    next
  }
  inCore && NF {
    dep = $1
    hit = dep ~ bad
    if (!hit) {
      best = 0
      for (i = 1; i <= nd; ++i)
        if (index(dep, dir[i]) == 1 && (!best || length(dir[i]) > length(dir[best]))) best = i
      if (best && tier[best] == "gui") hit = 1
    }
    if (hit) { print target ": " dep; failed = 1 }
  }
  END {
    for (o in want) if (!(o in seen)) { print o ": no dependency record (build it first)"; failed = 1; missing = 1 }
    exit failed
  }' "$tmp/deps" > "$tmp/report" || {
  echo "Core library objects compiled with GUI headers (from the compiler's dependency records):"
  cat "$tmp/report"
  exit 1
}
echo "the $(wc -l < "$tmp/objects") objects of ${#core[@]} core libraries were compiled without any GUI header"
