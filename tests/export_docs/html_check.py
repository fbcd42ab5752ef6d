"""Parses HTML pages with html5lib in strict mode and prints what a reader of each page sees.

Usage: html_check.py PAGE...
Prints one JSON object per page (a JSON list in all): title, heading, person line, the message
blocks (class and text of every div of the page body), the table rows (cell texts) and their
classes, the time zone line, and what the page would load from elsewhere. A <br> reads as a line feed. Exits 1 at the first parse error.
"""
import json
import sys

import html5lib


def text_of(node):
    parts = [node.text or ""]
    for child in node:
        if child.tag == "br":
            parts.append("\n")
        else:
            parts.append(text_of(child))
        parts.append(child.tail or "")
    return "".join(parts)


def check(path):
    with open(path, "rb") as f:
        data = f.read()
    parser = html5lib.HTMLParser(strict=True, namespaceHTMLElements=False)
    try:
        doc = parser.parse(data, transport_encoding="utf-8")
    except html5lib.html5parser.ParseError as e:
        print(f"{path}: parse error: {e}", file=sys.stderr)
        sys.exit(1)
    if parser.errors:
        print(f"{path}: parse errors: {parser.errors}", file=sys.stderr)
        sys.exit(1)
    head = doc.find("head")
    body = doc.find("body")
    charset = [m.get("charset") for m in doc.iter("meta") if m.get("charset")]
    external = []
    for el in doc.iter():
        for attr in ("src", "href"):
            if el.get(attr):
                external.append(el.get(attr))
    for style in doc.iter("style"):
        if "url(" in (style.text or "") or "@import" in (style.text or ""):
            external.append("style url")
    title = doc.find("head/title")
    h1 = body.find(".//h1")
    person = [text_of(p) for p in body.iter("p") if p.get("class") == "person"]
    divs = [[d.get("class") or "", text_of(d)] for d in body.iter("div")]
    rows = []
    row_classes = []
    for tr in body.iter("tr"):
        cells = [text_of(td) for td in tr if td.tag == "td"]
        if cells:
            rows.append(cells)
            row_classes.append(tr.get("class") or "")
    zone = [text_of(p) for p in body.iter("p") if p.get("class") == "zone"]
    return {
        "path": path,
        "charset": charset,
        "title": text_of(title) if title is not None else None,
        "heading": text_of(h1) if h1 is not None else None,
        "person": person,
        "divs": divs,
        "rows": rows,
        "row_classes": row_classes,
        "zone": zone,
        "head_cells": [text_of(th) for th in body.iter("th")],
        "scripts": [text_of(s) for s in doc.iter("script")],
        "has_print_media": any("@media print" in (s.text or "") for s in doc.iter("style")),
        "external": external,
        "body_text": text_of(body),
    }


print(json.dumps([check(p) for p in sys.argv[1:]], ensure_ascii=False))
