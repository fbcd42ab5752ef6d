"""Reads CSV files with Python's csv module (strict RFC 4180 quoting) and prints their rows.

Usage: csv_read.py FILE...
Prints a JSON list with, per file, {"bom": bool, "rows": [[field, ...], ...]}. Exits 1 when a file
is not valid UTF-8 or not valid CSV.
"""
import csv
import io
import json
import sys

out = []
for path in sys.argv[1:]:
    with open(path, "rb") as f:
        data = f.read()
    bom = data.startswith(b"\xef\xbb\xbf")
    try:
        text = data.decode("utf-8-sig")
        rows = list(csv.reader(io.StringIO(text, newline=""), strict=True))
    except (UnicodeDecodeError, csv.Error) as e:
        print(f"{path}: {e}", file=sys.stderr)
        sys.exit(1)
    out.append({"bom": bom, "rows": rows})
print(json.dumps(out, ensure_ascii=False))
