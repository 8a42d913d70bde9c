#!/usr/bin/env python3
"""Writes a folder tree for the folder-scan benchmark.

make-tree.py DIR [FOLDERS] [FILES]: about FOLDERS folders (default 5000) in three
levels below DIR, with FILES files (default 100000) spread evenly over them. A few
names are hidden or start with "~", as in real document folders.
"""
import os
import sys


def main():
    root = sys.argv[1]
    folders_wanted = int(sys.argv[2]) if len(sys.argv) > 2 else 5000
    files_wanted = int(sys.argv[3]) if len(sys.argv) > 3 else 100000
    top, middle = 10, 10
    leaves = max(1, (folders_wanted - top - top * middle) // (top * middle))
    folders = [root]
    for a in range(top):
        level1 = os.path.join(root, f"Project {a:02d}")
        folders.append(level1)
        for b in range(middle):
            level2 = os.path.join(level1, f"Part {b:02d}")
            folders.append(level2)
            folders.extend(os.path.join(level2, f"Folder {c:03d}") for c in range(leaves))
    for folder in folders:
        os.makedirs(folder, exist_ok=True)
    per_folder, extra = divmod(files_wanted, len(folders))
    body = b"Parcelwick benchmark file\n" * 4
    for index, folder in enumerate(folders):
        for n in range(per_folder + (1 if index < extra else 0)):
            if n % 50 == 7:
                name = f".settings-{n}"
            elif n % 50 == 9:
                name = f"~$draft-{n}.docx"
            else:
                name = f"document-{n:04d}.txt"
            with open(os.path.join(folder, name), "wb") as handle:
                handle.write(body)
    print(f"{len(folders)} folders, {files_wanted} files in {root}")


if __name__ == "__main__":
    main()
