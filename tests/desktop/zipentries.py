#!/usr/bin/env python3
"""Prints, as JSON, the entry names of the archive attached to each .eml file given,
read with Python's own e-mail and zip packages."""
import io
import json
import sys
import zipfile
from email import policy
from email.parser import BytesParser

names = []
for path in sys.argv[1:]:
    message = BytesParser(policy=policy.default).parsebytes(open(path, "rb").read())
    attachment = next(message.iter_attachments())
    with zipfile.ZipFile(io.BytesIO(attachment.get_payload(decode=True))) as archive:
        names.append([info.filename for info in archive.infolist()])
json.dump(names, sys.stdout)
