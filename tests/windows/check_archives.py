#!/usr/bin/env python3
"""Checks the archives zip.exe made under Wine: every "<case>.zip" in the folder holds
exactly the names of "<case>.names", non-ASCII names carry the UTF-8 flag, and every
entry's data passes its CRC check."""
import pathlib
import sys
import zipfile

failed = False
folder = pathlib.Path(sys.argv[1])
archives = sorted(folder.glob("*.zip"))
if not archives:
    print(f"FAILED: no archives in {folder}")
    sys.exit(1)
for archive in archives:
    expected = archive.with_suffix(".names").read_text(encoding="utf-8").splitlines()
    with zipfile.ZipFile(archive) as opened:
        names = opened.namelist()
        if sorted(names) != sorted(expected):
            print(f"FAILED: {archive.name} holds {names}, not {expected}")
            failed = True
        for info in opened.infolist():
            if not info.filename.isascii() and not info.flag_bits & 0x800:
                print(f"FAILED: {archive.name}: {info.filename!r} lacks the UTF-8 flag")
                failed = True
        bad = opened.testzip()
        if bad is not None:
            print(f"FAILED: {archive.name}: {bad!r} does not match its CRC")
            failed = True
sys.exit(1 if failed else 0)
