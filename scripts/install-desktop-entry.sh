#!/usr/bin/env bash
# Makes the desktop know the program: installs its desktop entry and the
# project file type (".mpc") for this user, with the entry starting the
# built program. A project opened from the file manager then starts
# `designer` with the file on its command line, which hands it to the
# instance already running. Run it again after moving the build folder.
set -euo pipefail
cd "$(dirname "$0")/.."
designer=$(realpath "${BUILD_DIR:-build}/bin/designer")
[ -x "$designer" ] || { echo "build the program first: bash scripts/build.sh" >&2; exit 1; }
data=${XDG_DATA_HOME:-$HOME/.local/share}
mkdir -p "$data/applications" "$data/mime/packages"
sed "s|^Exec=designer |Exec=$designer |" share/desktop/designer.desktop > "$data/applications/designer.desktop"
cp share/desktop/tessellan-project.xml "$data/mime/packages/"
update-mime-database "$data/mime"
if command -v update-desktop-database > /dev/null; then
  update-desktop-database "$data/applications"
fi
echo "installed for $(id -un): $data/applications/designer.desktop"
