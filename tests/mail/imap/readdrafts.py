#!/usr/bin/env python3
"""Reads every message of a folder of an IMAP account and prints what it holds as JSON.

Usage: readdrafts.py PORT CA_FILE USER FOLDER; the password comes on standard input.
Each message: to, subject, body, unsent (the X-Unsent header), messageId, flags, and for each
attachment its file name, size, SHA-256 and the names and SHA-256 of the files in it.
"""
import email
import email.policy
import hashlib
import imaplib
import io
import json
import ssl
import sys
import zipfile


def describe_zip(data):
    try:
        with zipfile.ZipFile(io.BytesIO(data)) as archive:
            return {info.filename: hashlib.sha256(archive.read(info)).hexdigest()
                    for info in archive.infolist()}
    except zipfile.BadZipFile:
        return None


def main():
    port, ca_file, user, folder = sys.argv[1:5]
    password = sys.stdin.readline().rstrip("\n")
    context = ssl.create_default_context(cafile=ca_file)
    context.check_hostname = False
    context.verify_mode = ssl.CERT_NONE
    imap = imaplib.IMAP4_SSL("127.0.0.1", int(port), ssl_context=context)
    imap.login(user, password)
    status, _ = imap.select('"%s"' % folder, readonly=True)
    if status != "OK":
        print(json.dumps({"error": "no folder"}))
        return
    _, data = imap.uid("SEARCH", None, "ALL")
    messages = []
    for uid in data[0].split():
        _, parts = imap.uid("FETCH", uid, "(FLAGS RFC822)")
        flags = imaplib.ParseFlags(parts[0][0]) if parts[0] else ()
        message = email.message_from_bytes(parts[0][1], policy=email.policy.default)
        attachments = []
        body = ""
        for part in message.walk():
            if part.is_multipart():
                continue
            if part.get_content_disposition() == "attachment":
                content = part.get_payload(decode=True)
                attachments.append({
                    "filename": part.get_filename(),
                    "size": len(content),
                    "sha256": hashlib.sha256(content).hexdigest(),
                    "files": describe_zip(content),
                })
            elif part.get_content_type() == "text/plain":
                body = part.get_content().replace("\r\n", "\n")
        messages.append({
            "to": str(message["To"]),
            "subject": str(message["Subject"]),
            "body": body,
            "unsent": message["X-Unsent"],
            "messageId": message["Message-ID"],
            "flags": [flag.decode() for flag in flags],
            "attachments": attachments,
        })
    imap.logout()
    print(json.dumps(messages))


if __name__ == "__main__":
    main()
