#!/usr/bin/env bash
# Fails when a core folder includes a widget or OpenGL header. Core folders
# are the subsystem folders except the GUI ones (ui/ subfolders, views/,
# dialogs/, uiforms/, app/); the GUI headers are those of Qt's Widgets and
# OpenGL modules and the system's GL headers.
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root"
qtinc=$(dirname "$(find /usr/include -maxdepth 3 -type d -name QtWidgets -path '*qt6*' | head -n1)")
names=()
for mod in QtWidgets QtOpenGL QtOpenGLWidgets; do
  [ -d "$qtinc/$mod" ] || continue
  while IFS= read -r h; do names+=("$h"); done < <(ls "$qtinc/$mod" | grep -v '\.h$' || true)
done
pattern='#[[:space:]]*include[[:space:]]*[<"](QtWidgets|QtOpenGL|QtOpenGLWidgets|GL/|QtGui/qopengl|OpenGL/)'
if [ ${#names[@]} -gt 0 ]; then
  alt=$(printf '%s|' "${names[@]}")
  pattern="$pattern|#[[:space:]]*include[[:space:]]*<(${alt%|})>"
fi
core=()
for d in foundation geometry relief curves model modifiers machine shell/core text patterneditor library stl dxf; do
  [ -d "$d" ] && core+=("$d")
done
hits=$(grep -rnE "$pattern" --include='*.cpp' --include='*.h' "${core[@]}" 2>/dev/null \
       | grep -vE '^[^:]*/ui/' || true)
if [ -n "$hits" ]; then
  echo "Widget or OpenGL headers in core libraries:"
  echo "$hits"
  exit 1
fi
echo "core folders include no widget or OpenGL headers"
