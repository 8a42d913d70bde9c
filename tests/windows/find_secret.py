#!/usr/bin/env python3
"""Searches files and folders for a secret given on standard input, in UTF-8 and in
UTF-16LE. Wine's registry files (*.reg) are also read value by value: strings with their
escapes undone, hex values as their bytes, so that a secret stored in the registry is
found however it was written.

Usage: find_secret.py PATH...; prints each file holding the secret and exits with 1 when
there is one.
"""
import os
import re
import sys

VALUE = re.compile(r'^(?:"(?:[^"\\]|\\.)*"|@)=(.*)$')


def unescape(text):
    """A registry string as Wine writes it: \\\\, \\", \\n and the like, \\xNNNN."""
    out, i = [], 0
    simple = {"a": "\a", "b": "\b", "t": "\t", "n": "\n", "v": "\v", "f": "\f", "r": "\r",
              "0": "\0"}
    while i < len(text):
        c = text[i]
        if c == "\\" and i + 1 < len(text):
            n = text[i + 1]
            if n == "x":
                digits = re.match(r"[0-9a-fA-F]{1,4}", text[i + 2:])
                if digits:
                    out.append(chr(int(digits.group(0), 16)))
                    i += 2 + len(digits.group(0))
                    continue
            out.append(simple.get(n, n))
            i += 2
            continue
        out.append(c)
        i += 1
    return "".join(out)


def registry_values(path):
    """The decoded data of every value in a .reg file, as bytes."""
    with open(path, encoding="utf-8", errors="replace") as f:
        lines = f.read().split("\n")
    joined, current = [], ""
    for line in lines:
        current += line.strip() if current else line
        if current.endswith("\\") and not current.endswith('\\\\"'):
            current = current[:-1]
            continue
        joined.append(current)
        current = ""
    for line in joined:
        match = VALUE.match(line)
        if not match:
            continue
        data = match.group(1)
        string = re.match(r'^(?:str\(\d+\):)?"(.*)"$', data)
        if string:
            text = unescape(string.group(1))
            yield text.encode("utf-8", "surrogatepass")
            yield text.encode("utf-16-le", "surrogatepass")
            continue
        hexdata = re.match(r"^hex(?:\([0-9a-fA-F]+\))?:(.*)$", data)
        if hexdata:
            digits = hexdata.group(1).replace(",", "").replace(" ", "")
            try:
                yield bytes.fromhex(digits)
            except ValueError:
                pass


def holds(data, forms):
    return any(form in data for form in forms)


def main():
    secret = sys.stdin.readline().rstrip("\n")
    forms = [secret.encode("utf-8"), secret.encode("utf-16-le")]
    files, holding = 0, []
    for root in sys.argv[1:]:
        paths = [root] if os.path.isfile(root) else (
            os.path.join(folder, name) for folder, _, names in os.walk(root) for name in names)
        for path in paths:
            if os.path.islink(path) or not os.path.isfile(path):
                continue
            files += 1
            try:
                with open(path, "rb") as f:
                    found = holds(f.read(), forms)
                if not found and path.endswith(".reg"):
                    found = any(holds(value, forms) for value in registry_values(path))
            except OSError:
                continue
            if found:
                holding.append(path)
    for path in holding:
        print("FAILED: the password is in clear in " + path)
    print("secret search: %d files, %d holding the password" % (files, len(holding)))
    return 1 if holding else 0


if __name__ == "__main__":
    sys.exit(main())
