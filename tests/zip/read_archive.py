#!/usr/bin/env python3
"""Prints, as JSON, what Python's zipfile reads from an archive: one object per entry,
with a SHA-256 of its data unless --no-digest is given (reading checks the CRC-32 too).

    read_archive.py ARCHIVE [--no-digest]
"""
import hashlib
import json
import struct
import sys
import zipfile


def extended_mtime(extra):
    at = 0
    while at + 4 <= len(extra):
        tag, size = struct.unpack_from('<HH', extra, at)
        if tag == 0x5455 and size >= 5 and extra[at + 4] & 1:
            return struct.unpack_from('<i', extra, at + 5)[0]
        at += 4 + size
    return None


def main():
    entries = []
    digests = '--no-digest' not in sys.argv[2:]
    with zipfile.ZipFile(sys.argv[1]) as archive:
        for info in archive.infolist():
            digest = hashlib.sha256()
            with archive.open(info) as data:
                for chunk in iter(lambda: data.read(1 << 20), b''):
                    if digests:
                        digest.update(chunk)
            entries.append({
                'name': info.filename,
                'folder': info.is_dir(),
                'size': info.file_size,
                'method': info.compress_type,
                'mode': info.external_attr >> 16,
                'utf8': bool(info.flag_bits & 0x800),
                'mtime': extended_mtime(info.extra),
                'sha256': digest.hexdigest(),
            })
    json.dump(entries, sys.stdout)


if __name__ == '__main__':
    main()
