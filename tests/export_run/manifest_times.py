#!/usr/bin/python3
"""Prints the modification time Manifest.db records for each file, read with the SQLite library
and plistlib: a JSON object {fileID: LastModified} over the rows whose `file` record is a keyed
archive with that member.

Usage: manifest_times.py MANIFEST_DB
"""
import json
import plistlib
import sqlite3
import sys


def main():
    db = sqlite3.connect("file:" + sys.argv[1] + "?immutable=1", uri=True)
    out = {}
    for file_id, blob in db.execute("SELECT fileID, file FROM Files WHERE flags = 1"):
        if blob is None:
            continue
        archive = plistlib.loads(blob)
        root = archive["$objects"][archive["$top"]["root"].data]
        if "LastModified" in root:
            out[file_id] = root["LastModified"]
    json.dump(out, sys.stdout)


main()
