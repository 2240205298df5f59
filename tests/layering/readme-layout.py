#!/usr/bin/env python3
"""The README's layout table follows the folders: one row a folder, every
top-level folder of the repository has its row, and each row names exactly
the subfolders its folder holds (its tests/ folders aside).

    readme-layout.py SOURCE_ROOT
"""
import os
import re
import subprocess
import sys


def tracked_folders(root):
    files = subprocess.run(["git", "-C", root, "ls-files"], capture_output=True, text=True,
                           check=True).stdout.splitlines()
    folders = set()
    for f in files:
        parts = f.split("/")[:-1]
        for i in range(1, len(parts) + 1):
            folders.add("/".join(parts[:i]))
    return folders


def table_rows(readme):
    rows, inside = [], False
    for line in readme.splitlines():
        if line.startswith("| folder | library |"):
            inside = True
            continue
        if inside:
            if not line.startswith("|"):
                break
            if not line.startswith("|---"):
                rows.append(line)
    return rows


def main(root):
    folders = tracked_folders(root)
    with open(os.path.join(root, "README.md"), encoding="utf-8") as f:
        rows = table_rows(f.read())
    faults, seen = [], set()
    for row in rows:
        names = re.findall(r"`([^`]+)/`", row.split("|")[1])
        if not names:
            faults.append(f"a row names no folder: {row}")
            continue
        folder, listed = names[0], names[1:]
        if folder in seen:
            faults.append(f"{folder}/ has two rows")
        seen.add(folder)
        if folder not in folders:
            faults.append(f"{folder}/ is in the table but not in the repository")
            continue
        held = sorted(d.rsplit("/", 1)[1] for d in folders
                      if d.startswith(folder + "/") and d.count("/") == folder.count("/") + 1
                      and not d.endswith("/tests"))
        if sorted(listed) != held:
            faults.append(f"{folder}/ holds {held}, the table says {sorted(listed)}")
    for top in sorted(d for d in folders if "/" not in d and not d.startswith(".")):
        if top not in seen:
            faults.append(f"{top}/ has no row in the table")
    for fault in faults:
        print(fault)
    if not faults:
        print(f"the layout table's {len(rows)} rows follow the folders")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
