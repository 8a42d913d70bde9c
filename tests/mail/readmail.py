#!/usr/bin/env python3
"""Reads .eml files with Python's own e-mail and zip packages and prints what they hold
as JSON, so the tests check the messages with a parser independent of the writer."""
import io
import json
import sys
import zipfile
from email import policy
from email.parser import BytesParser
from email.utils import getaddresses


def header_text(value):
    # Raw UTF-8 header bytes arrive as surrogate escapes; give them back as text.
    return str(value).encode("utf-8", "surrogateescape").decode("utf-8", "replace")


def raw_header(message, name):
    # The value as written, unfolded: what a mail program shows in the field.
    for key, value in message.raw_items():
        if key.lower() == name.lower():
            return header_text(value.replace("\r\n", "").replace("\n", "")).strip()
    return None


def read(path):
    raw = open(path, "rb").read()
    message = BytesParser(policy=policy.default).parsebytes(raw)
    to = message["To"]
    result = {
        "file": path,
        "crlfOnly": raw.count(b"\n") == raw.count(b"\r\n") and b"\r\n" in raw,
        "headerNames": [name for name, _ in message.raw_items()],
        "to": raw_header(message, "To"),
        "toAddresses": [a.addr_spec for a in to.addresses] if to is not None else [],
        "toGetaddresses": ["%s <%s>" % pair
                           for pair in getaddresses([str(v) for v in message.get_all("To", [])])],
        "subject": header_text(message["Subject"]),
        "unsent": message["X-Unsent"],
        "defects": len(message.defects),
        "body": None,
        "bodyCharset": None,
        "attachments": [],
    }
    body = message.get_body(preferencelist=("plain",))
    if body is not None:
        result["body"] = body.get_content().replace("\r\n", "\n")
        result["bodyCharset"] = body.get_content_charset()
    for part in message.iter_attachments():
        data = part.get_payload(decode=True)
        entries = []
        try:
            with zipfile.ZipFile(io.BytesIO(data)) as archive:
                for info in archive.infolist():
                    name = info.filename
                    if not info.flag_bits & 0x800:
                        # Archivers that do not flag UTF-8 names still store their bytes.
                        name = name.encode("cp437").decode("utf-8", "replace")
                    entries.append({"name": name.rsplit("/", 1)[-1],
                                    "content": archive.read(info).decode("latin-1")})
        except zipfile.BadZipFile:
            entries = None
        result["attachments"].append({
            "contentType": part.get_content_type(),
            "filename": part.get_filename(),
            "name": part.get_param("name"),
            "dispositionRaw": raw_header(part, "Content-Disposition"),
            "encoding": part.get("Content-Transfer-Encoding"),
            "zipEntries": entries,
        })
    return result


print(json.dumps([read(path) for path in sys.argv[1:]]))
