#!/usr/bin/env python3
"""Writes one KVTML file of about SIZE bytes into FOLDER/KIND.kvtml, the same
bytes on every run, whose length lies in one token or in many lines:

  comment      version 2, a comment of SIZE bytes before the root
  attribute    version 2, an attribute of SIZE bytes on the root
  mislabelled  version 2, says UTF-8 and holds Latin-1 texts over SIZE bytes
  old          the old form, SIZE bytes of short lines (make_kvtml.py)
"""
import os
import random
import sys

import make_kvtml

ENTRY = ('<entry id="0"><translation id="0"><text>la for\xeat</text></translation>'
         '<translation id="1"><text>the forest</text></translation></entry>\n')


def version2(before_root, root_attributes, entries):
    return ('<?xml version="1.0" encoding="UTF-8"?>\n' + before_root +
            f'<kvtml version="2.0"{root_attributes}>\n'
            '<information><title>Long</title></information>\n'
            '<entries>\n' + entries + '</entries>\n</kvtml>\n')


def main():
    folder, kind, size = sys.argv[1], sys.argv[2], int(sys.argv[3])
    os.makedirs(folder, exist_ok=True)
    if kind == "comment":
        data = version2("<!--" + "c" * size + "-->\n", "", ENTRY).encode()
    elif kind == "attribute":
        data = version2("", ' comment="' + "a" * size + '"', ENTRY).encode()
    elif kind == "mislabelled":
        data = version2("", "", ENTRY * (size // len(ENTRY))).encode("latin-1")
    elif kind == "old":
        data = make_kvtml.kvtml(random.Random(20240607), 0, size)
    else:
        sys.exit(f"unknown kind: {kind}")
    with open(os.path.join(folder, f"{kind}.kvtml"), "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main()
