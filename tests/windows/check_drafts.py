#!/usr/bin/env python3
"""Reads back, with Python's email module, the .eml files that the stand-in opener got
under Wine, and compares each with what the drafts test wrote into expected.json."""
import email
import email.policy
import json
import sys
from pathlib import Path


def attachment_bytes():
    return bytes((i * 7 + i // 256) & 0xFF for i in range(70000))


def check(folder):
    expected = json.loads((folder / "expected.json").read_text(encoding="utf-8"))
    if not expected:
        return ["expected.json lists no message"]
    problems = []
    for entry in expected:
        name = entry["copy"].removesuffix(".path") + ".eml"
        raw = (folder / name).read_bytes()
        message = email.message_from_bytes(raw, policy=email.policy.default)
        where = f"{name} ({entry['subject']!r})"
        if b"\r\n" not in raw or b"\n" in raw.replace(b"\r\n", b""):
            problems.append(f"{where}: lines do not all end in CRLF")
        if message["X-Unsent"] != "1":
            problems.append(f"{where}: X-Unsent is {message['X-Unsent']!r}")
        if str(message["Subject"]) != entry["subject"]:
            problems.append(f"{where}: Subject is {str(message['Subject'])!r}")
        addresses = message["To"].addresses if message["To"] else ()
        wanted = email.message_from_string(f"To: {entry['to']}\n", policy=email.policy.default)
        if [a.addr_spec for a in addresses] != [a.addr_spec for a in wanted["To"].addresses]:
            problems.append(f"{where}: To is {str(message['To'])!r}")
        body = message.get_body(preferencelist=("plain",))
        if body is None or body.get_content().replace("\r\n", "\n").rstrip("\n") != entry[
            "body"
        ].replace("\r\n", "\n"):
            problems.append(f"{where}: the body differs")
        attachments = list(message.iter_attachments())
        if len(attachments) != 1:
            problems.append(f"{where}: {len(attachments)} attachments")
        elif attachments[0].get_content() != attachment_bytes():
            problems.append(f"{where}: the attachment differs from Files.zip")
        elif attachments[0].get_filename() != "Files.zip":
            problems.append(f"{where}: the attachment is named {attachments[0].get_filename()!r}")
    return problems


def main():
    problems = check(Path(sys.argv[1]))
    for problem in problems:
        print(f"FAILED: drafts: {problem}")
    if not problems:
        print("drafts: every opened message reads back whole")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
