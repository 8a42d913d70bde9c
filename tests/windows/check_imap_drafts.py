#!/usr/bin/env python3
"""Compares the Drafts folder, as readdrafts.py describes it (read back with imaplib and
parsed with the email module), with the messages the Windows test stored (expected.json).

Usage: check_imap_drafts.py EXPECTED_JSON DRAFTS_JSON
Each stored message must be there once, in order, flagged \\Draft, without X-Unsent, with
its own Message-ID, and with the archive byte for byte; nothing else may be there.
"""
import json
import sys


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        expected = json.load(f)
    with open(sys.argv[2], encoding="utf-8") as f:
        drafts = json.load(f)
    problems = []
    if not isinstance(drafts, list):
        problems.append("the Drafts folder could not be read: %r" % (drafts,))
        drafts = []
    if len(drafts) != len(expected):
        problems.append("%d messages in Drafts, %d stored" % (len(drafts), len(expected)))
    for number, (want, got) in enumerate(zip(expected, drafts), 1):
        def check(what, wanted, seen):
            if wanted != seen:
                problems.append("message %d (%s): %s is %r, not %r"
                                % (number, want["subject"], what, seen, wanted))
        for key in ("to", "subject", "body"):
            check(key, want[key], got[key])
        check("X-Unsent", None, got["unsent"])
        check("\\Draft flag", True, "\\Draft" in got["flags"])
        attachments = got["attachments"]
        check("number of attachments", 1, len(attachments))
        if attachments:
            for key in ("filename", "size", "sha256", "files"):
                check("attachment's " + key, want[key], attachments[0][key])
    ids = [message["messageId"] for message in drafts]
    if len(set(ids)) != len(ids) or None in ids:
        problems.append("Message-IDs are not each their own: %r" % ids)
    for problem in problems:
        print("FAILED: imap drafts: " + problem)
    print("imap drafts: %d messages read back with imaplib, %d as stored"
          % (len(drafts), len(expected) if not problems else 0))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
