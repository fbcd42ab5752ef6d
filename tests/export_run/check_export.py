#!/usr/bin/python3
"""Reads back an export folder with parsers we did not write.

Every .html file is parsed with html5lib in strict mode (a parse error fails the check); every
.csv file is read with the csv module. Prints one JSON object: for each file (path relative to
the folder) either {"rows": table body rows, "cells": cells of the first body row,
"blocks": message blocks, "texts": texts of the message blocks} or {"records": [[field, ...], ...]}.
Exits 1 with the reason on stderr when a file does not parse.
"""
import csv
import json
import os
import sys

import html5lib

NS = "{http://www.w3.org/1999/xhtml}"


def text_of(element):
    return "".join(element.itertext())


def read_html(path):
    with open(path, "rb") as f:
        data = f.read()
    parser = html5lib.HTMLParser(strict=True)
    doc = parser.parse(data)
    rows = []
    for tbody in doc.iter(NS + "tbody"):
        rows.extend(tr for tr in tbody if tr.tag == NS + "tr")
    blocks = []
    for div in doc.iter(NS + "div"):
        classes = (div.get("class") or "").split()
        if any(c in ("send_msg", "recv_msg", "del_send_msg", "del_recv_msg") for c in classes):
            blocks.append(text_of(div))
    title = next(doc.iter(NS + "title"), None)
    return {
        "rows": len(rows),
        "cells": [text_of(td) for td in rows[0]] if rows else [],
        "blocks": len(blocks),
        "texts": blocks,
        "title": text_of(title) if title is not None else "",
    }


def read_csv(path):
    # A table dump holds text as the database stored it, which may be invalid UTF-8; such bytes
    # are kept through the parse and shown as U+FFFD.
    with open(path, newline="", encoding="utf-8-sig", errors="surrogateescape") as f:
        rows = list(csv.reader(f))
    return {"records": [[v.encode("utf-8", "surrogateescape").decode("utf-8", "replace")
                         for v in row] for row in rows]}


def main():
    root = sys.argv[1]
    out = {}
    for folder, _, files in os.walk(root):
        for name in files:
            path = os.path.join(folder, name)
            rel = os.path.relpath(path, root)
            try:
                if name.endswith(".html"):
                    out[rel] = read_html(path)
                elif name.endswith(".csv"):
                    out[rel] = read_csv(path)
            except Exception as e:  # noqa: BLE001 - any failure to read back is the finding
                print(f"{rel}: {type(e).__name__}: {e}", file=sys.stderr)
                return 1
    json.dump(out, sys.stdout, ensure_ascii=False)
    return 0


if __name__ == "__main__":
    sys.exit(main())
