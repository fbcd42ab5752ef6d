"""Inserts the lines of a table dump into an empty copy of the table, with the SQLite library.

Usage: dump_reinsert.py SOURCE_DB TABLE DUMP_CSV OUT_DB
OUT_DB gets the CREATE TABLE statement of TABLE from SOURCE_DB and one row per dump line. A field
is read as: NULL (unquoted) -> NULL; quoted -> text; unquoted in a BLOB column -> the bytes its
hexadecimal digits name; other unquoted -> integer, or real when it has a point or exponent.
The quoting is read by a small tokenizer and checked against Python's csv module field by field.
Exits 1 on any line that does not split, convert or insert.
"""
import csv
import io
import re
import sqlite3
import sys


def tokenize(line):
    """Fields of one CSV line with whether each was quoted."""
    fields, i, n = [], 0, len(line)
    while True:
        if i < n and line[i] == '"':
            i += 1
            value = []
            while True:
                if i >= n:
                    raise ValueError("unterminated quote")
                if line[i] == '"':
                    if i + 1 < n and line[i + 1] == '"':
                        value.append('"')
                        i += 2
                        continue
                    i += 1
                    break
                value.append(line[i])
                i += 1
            fields.append(("".join(value), True))
        else:
            j = line.find(",", i)
            j = n if j < 0 else j
            value = line[i:j]
            if '"' in value:
                raise ValueError("quote inside an unquoted field")
            fields.append((value, False))
            i = j
        if i >= n:
            return fields
        if line[i] != ",":
            raise ValueError(f"text after a closing quote at {i}")
        i += 1
        if i == n:
            fields.append(("", False))
            return fields


def split_lines(text):
    """Lines ended by CR LF, where a CR LF inside quotes belongs to the field."""
    lines, start, quoted = [], 0, False
    i = 0
    while i < len(text):
        c = text[i]
        if c == '"':
            quoted = not quoted
        elif not quoted and text.startswith("\r\n", i):
            lines.append(text[start:i])
            start = i + 2
            i += 1
        i += 1
    if start != len(text):
        raise ValueError("last line not ended by CR LF")
    return lines


def main():
    source, table, dump, target = sys.argv[1:5]
    src = sqlite3.connect(source)
    sql = src.execute("SELECT sql FROM sqlite_master WHERE type='table' AND name=?", (table,)).fetchone()[0]
    columns = src.execute(f'PRAGMA table_info("{table}")').fetchall()
    src.close()
    blob = [("BLOB" in (c[2] or "").upper()) for c in columns]
    out = sqlite3.connect(target)
    out.execute(sql)
    with open(dump, "rb") as f:
        text = f.read().decode("utf-8")
    library_rows = list(csv.reader(io.StringIO(text, newline=""), strict=True))
    lines = split_lines(text)
    if len(lines) != len(library_rows):
        print(f"{len(lines)} lines, csv module reads {len(library_rows)} rows", file=sys.stderr)
        sys.exit(1)
    for number, (line, library) in enumerate(zip(lines, library_rows), 1):
        try:
            fields = tokenize(line)
        except ValueError as e:
            print(f"line {number}: {e}: {line!r}", file=sys.stderr)
            sys.exit(1)
        if [f for f, _ in fields] != library:
            print(f"line {number}: csv module splits it differently", file=sys.stderr)
            sys.exit(1)
        if len(fields) != len(columns):
            print(f"line {number}: {len(fields)} fields for {len(columns)} columns", file=sys.stderr)
            sys.exit(1)
        values = []
        for k, (value, quoted) in enumerate(fields):
            if quoted:
                values.append(value)
            elif value == "NULL":
                values.append(None)
            elif blob[k]:
                values.append(bytes.fromhex(value))
            elif re.fullmatch(r"-?\d+", value):
                values.append(int(value))
            elif re.fullmatch(r"-?(\d+\.\d*|\d+(\.\d*)?e[-+]?\d+)", value):
                values.append(float(value))
            else:
                print(f"line {number}: field {k} {value!r} is no value", file=sys.stderr)
                sys.exit(1)
        try:
            out.execute(f'INSERT INTO "{table}" VALUES ({",".join("?" * len(values))})', values)
        except sqlite3.Error as e:
            print(f"line {number}: {e}", file=sys.stderr)
            sys.exit(1)
    out.commit()
    out.close()


main()
