#!/usr/bin/python3
"""Reads back an export folder with parsers we did not write.

Every .html file is parsed with html5lib in strict mode (a parse error fails the check); every
.csv file is read with the csv module. Prints one JSON object: for each file (path relative to
the folder) either
  {"rows": table body rows, "cells": cells of the first body row, "deleted_rows": body rows of
   class "deleted", "blocks": message blocks, "texts": texts of the message blocks (without their
   attachments), "attachments": [[kind, text], ...] of the blocks' attachments, "pictures": img
   count, "links": every href and src, "broken_links": those that do not name a file or folder
   inside the export (resolved with urllib), "targets": what the others name, relative to the
   folder, "zone": the time zone line, "person": the person line, "senders": the date lines of the message blocks, "tables":
   every table as rows of cell texts, "scripts": script count}
or {"bom": bool, "records": [[field, ...], ...]}.
Exits 1 with the reason on stderr when a file does not parse.
"""
import csv
import json
import os
import sys
import urllib.parse

import html5lib

NS = "{http://www.w3.org/1999/xhtml}"


def classes(element):
    return (element.get("class") or "").split()


def text_of(element, skip_attachments=False):
    """The element's text; with skip_attachments, without that of its attachment blocks."""
    if skip_attachments and "attachment" in classes(element):
        return ""
    parts = [element.text or ""]
    for child in element:
        parts.append(text_of(child, skip_attachments))
        parts.append(child.tail or "")
    return "".join(parts)


def target_of(link, page):
    """The path a relative link of `page` names, or None for any other link."""
    parts = urllib.parse.urlsplit(link)
    if parts.scheme or parts.netloc or link.startswith("/"):
        return None
    return os.path.normpath(os.path.join(os.path.dirname(page), urllib.parse.unquote(parts.path)))


def broken(link, page, root):
    """True when a link of `page` names nothing inside `root`."""
    target = target_of(link, page)
    if target is None:
        return True
    inside = os.path.commonpath([os.path.realpath(target), os.path.realpath(root)])
    return inside != os.path.realpath(root) or not os.path.exists(target)


def read_html(path, root):
    with open(path, "rb") as f:
        data = f.read()
    parser = html5lib.HTMLParser(strict=True)
    doc = parser.parse(data)
    rows = []
    for tbody in doc.iter(NS + "tbody"):
        rows.extend(tr for tr in tbody if tr.tag == NS + "tr")
    blocks = []
    attachments = []
    for div in doc.iter(NS + "div"):
        if any(c in ("send_msg", "recv_msg", "del_send_msg", "del_recv_msg")
               for c in classes(div)):
            blocks.append(text_of(div, skip_attachments=True))
        elif "attachment" in classes(div):
            kind = [c for c in classes(div) if c != "attachment"]
            attachments.append([kind[0] if kind else "", text_of(div)])
    links = [el.get(a) for el in doc.iter() for a in ("href", "src") if el.get(a)]
    zone = [text_of(p) for p in doc.iter(NS + "p") if "zone" in classes(p)]
    person = [text_of(p) for p in doc.iter(NS + "p") if "person" in classes(p)]
    senders = [text_of(d) for d in doc.iter(NS + "div") if "date" in classes(d)]
    tables = [[[text_of(c) for c in tr if c.tag in (NS + "td", NS + "th")]
               for tr in table.iter(NS + "tr")] for table in doc.iter(NS + "table")]
    title = next(doc.iter(NS + "title"), None)
    return {
        "rows": len(rows),
        "cells": [text_of(td) for td in rows[0]] if rows else [],
        "deleted_rows": sum(1 for tr in rows if "deleted" in classes(tr)),
        "blocks": len(blocks),
        "texts": blocks,
        "attachments": attachments,
        "pictures": sum(1 for _ in doc.iter(NS + "img")),
        "links": links,
        "broken_links": [l for l in links if broken(l, path, root)],
        "targets": sorted({os.path.relpath(target_of(l, path), root) for l in links
                           if not broken(l, path, root)}),
        "zone": zone[0] if zone else None,
        "person": person[0] if person else None,
        "senders": senders,
        "tables": tables,
        "scripts": sum(1 for _ in doc.iter(NS + "script")),
        "title": text_of(title) if title is not None else "",
    }


def read_csv(path):
    # A table dump holds text as the database stored it, which may be invalid UTF-8; such bytes
    # are kept through the parse and shown as U+FFFD.
    with open(path, "rb") as f:
        bom = f.read(3) == b"\xef\xbb\xbf"
    with open(path, newline="", encoding="utf-8-sig", errors="surrogateescape") as f:
        rows = list(csv.reader(f, strict=True))
    return {"bom": bom,
            "records": [[v.encode("utf-8", "surrogateescape").decode("utf-8", "replace")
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
                    out[rel] = read_html(path, root)
                elif name.endswith(".csv"):
                    out[rel] = read_csv(path)
            except Exception as e:  # noqa: BLE001 - any failure to read back is the finding
                print(f"{rel}: {type(e).__name__}: {e}", file=sys.stderr)
                return 1
    json.dump(out, sys.stdout, ensure_ascii=False)
    return 0


if __name__ == "__main__":
    sys.exit(main())
