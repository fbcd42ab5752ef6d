#!/usr/bin/env bash
# make_seeds.sh MKBACKUP OUT: writes a fresh seed set for every fuzz target under OUT/<target>/,
# from backups made by the generator (plain, Manifest.db, encrypted, hostile variants) and small
# databases made by the SQLite library. The committed corpus is this set after `-merge=1`, plus
# reproducers of past findings (files named crash-*, leak-*, timeout-*).
set -euo pipefail
mk="$1"
out="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export ASAN_OPTIONS=detect_leaks=0
gen() { "$mk" --out "$work/$1" --answer-key "$work/$1.json" "${@:2}" >/dev/null; }
gen mbdb
gen db --manifest db --binary-plist
gen enc --manifest db --encrypt pw --kdf-rounds 1
gen encmbdb --encrypt pw --kdf-rounds 1
for k in info-plist-cyclic info-plist-huge-count keybag-lying-lengths file-names-hostile; do gen "$k" --hostile "$k"; done
gen ios17 --era ios17
python3 - "$work" "$out" <<'P'
import json, os, plistlib, sqlite3, sys
work, out = sys.argv[1], sys.argv[2]
def put(target, name, data):
    os.makedirs(os.path.join(out, target), exist_ok=True)
    with open(os.path.join(out, target, name), 'wb') as f:
        f.write(data)
def read(*p):
    with open(os.path.join(work, *p), 'rb') as f:
        return f.read()
mbdb = read('mbdb', 'Manifest.mbdb')
for t in ('fuzz_mbdb', 'fuzz_mbdb_records'):
    put(t, 'manifest.mbdb', mbdb)
    put(t, 'manifest-head.mbdb', mbdb[:700])
    put(t, 'hostile-names.mbdb', read('file-names-hostile', 'Manifest.mbdb')[-3000:])
put('fuzz_mbdb_records', 'encrypted.mbdb', read('encmbdb', 'Manifest.mbdb')[:3000])
put('fuzz_info_plist', 'info.xml', read('mbdb', 'Info.plist'))
put('fuzz_info_plist', 'info.bplist', read('db', 'Info.plist'))
put('fuzz_info_plist', 'cyclic.bplist', read('info-plist-cyclic', 'Info.plist'))
put('fuzz_info_plist', 'huge-count.bplist', read('info-plist-huge-count', 'Info.plist'))
for name, src in (('manifest.bplist', ('mbdb', 'Manifest.plist')),
                  ('encrypted-manifest.bplist', ('enc', 'Manifest.plist')),
                  ('lying-keybag.bplist', ('keybag-lying-lengths', 'Manifest.plist')),
                  ('cyclic.bplist', ('info-plist-cyclic', 'Info.plist')),
                  ('info.xml', ('mbdb', 'Info.plist')),
                  ('info.bplist', ('db', 'Info.plist'))):
    put('fuzz_plist', name, read(*src))
put('fuzz_file_record', 'manifest.bplist', read('enc', 'Manifest.plist'))
db = sqlite3.connect('file:' + os.path.join(work, 'db', 'Manifest.db') + '?immutable=1', uri=True)
for i, (blob,) in enumerate(db.execute('SELECT file FROM Files ORDER BY rowid LIMIT 4')):
    put('fuzz_file_record', 'file-%d.bplist' % i, blob)
    put('fuzz_manifest_times', 'file-%d.bplist' % i, blob)
    if i < 2: put('fuzz_plist', 'file-%d.bplist' % i, blob)
for name in ('enc', 'encmbdb'):
    bag = plistlib.loads(read(name, 'Manifest.plist'))['BackupKeyBag']
    put('fuzz_keybag', name + '.keybag', bag)
put('fuzz_keybag', 'lying.keybag', plistlib.loads(read('keybag-lying-lengths', 'Manifest.plist'))['BackupKeyBag'])
# Message bodies archived as a phone of iOS 17 keeps them (attributedBody).
era = json.load(open(os.path.join(work, 'ios17.json')))
sms = sqlite3.connect('file:' + os.path.join(work, 'ios17', era['databases']['sms']['backup_path']) +
                      '?immutable=1', uri=True)
for i, (blob,) in enumerate(sms.execute(
        'SELECT attributedBody FROM message WHERE attributedBody IS NOT NULL ORDER BY length(attributedBody) LIMIT 3')):
    put('fuzz_typedstream', 'ios17-%d' % i, blob)
key = json.load(open(os.path.join(work, 'mbdb.json')))
seen = set()
for m in key['media']:
    kind = m['type'] or 'none-' + m['relative_path'].rsplit('.', 1)[-1].lower()
    if kind in seen: continue
    seen.add(kind)
    put('fuzz_content_type', kind, read('mbdb', m['backup_path'])[:1024])
P
root="$(cd "$(dirname "$0")/../.." && pwd)"
mkdir -p "$out/fuzz_ini_file"
cp "$root/config.ini" "$out/fuzz_ini_file/config.ini"
head -c 4000 "$root/Languages/English.ini" >"$out/fuzz_ini_file/language.ini"
# Small databases (512-byte pages) of each store's schema, with overflowing, deleted and live rows.
python3 - "$root" "$out" <<'P'
import os, sqlite3, sys
root, out = sys.argv[1], sys.argv[2]
schemas = {'sms': 'sms_51', 'sms38': 'sms_38', 'addressbook': 'addressbook', 'callrecord': 'callrecord',
           'call': 'call', 'notes': 'notes', 'whatsapp': 'whatsapp'}
fill = {
 'sms': ["INSERT INTO handle(ROWID,id,service) VALUES (1,'+15550100','SMS')",
         "INSERT INTO message(ROWID,guid,text,handle_id,date,is_from_me) VALUES (1,'g1','hello',1,484000123,0),(2,'g2',printf('%.900c','x'),1,484000200,1),(3,'g3','gone',1,484000300,0)",
         "INSERT INTO attachment(ROWID,guid,filename) VALUES (1,'a1','~/Library/SMS/Attachments/ab/IMG_1.jpeg')",
         "INSERT INTO message_attachment_join VALUES (1,1)", "DELETE FROM message WHERE ROWID=3"],
 'sms38': ["INSERT INTO handle(ROWID,id,service) VALUES (1,'+15550100','SMS')",
           "INSERT INTO message(ROWID,guid,text,handle_id,date) VALUES (1,'g1','hi',1,1),(2,'g2','bye',1,2)",
           "DELETE FROM message WHERE ROWID=2"],
 'addressbook': ["INSERT INTO ABPerson(ROWID,First,Last) VALUES (1,'Ann','Lee'),(2,'Bob',NULL)",
                 "INSERT INTO ABPersonFullTextSearch(docid,First,Last,Phone) VALUES (1,'Ann','Lee','5550100'),(2,'Bob','','5550101')",
                 "DELETE FROM ABPerson WHERE ROWID=2"],
 'callrecord': ["INSERT INTO ZCALLRECORD(Z_PK,ZADDRESS,ZDATE,ZDURATION,ZORIGINATED,ZANSWERED) VALUES (1,'5550100',484000123.5,12.5,1,1),(2,'911',484000200,3,1,0)",
                "DELETE FROM ZCALLRECORD WHERE Z_PK=2"],
 'call': ["INSERT INTO call(ROWID,address,date,duration,flags) VALUES (1,'5550100',1400000000,10,4),(2,'5550101',1400000100,0,5)",
          "DELETE FROM call WHERE ROWID=2"],
 'notes': ["INSERT INTO ZNOTE(Z_PK,ZINTEGERID,ZTITLE,ZCREATIONDATE) VALUES (1,1,'Groceries',1400000000),(2,2,'Old',1400000001)",
           "INSERT INTO ZNOTEBODY(Z_PK,ZOWNER,ZCONTENT) VALUES (1,1,'<div>milk &amp;lt; eggs</div>' || printf('%.700c','n')),(2,2,'<div>gone</div>')",
           "DELETE FROM ZNOTEBODY WHERE Z_PK=2"],
 'whatsapp': ["INSERT INTO ZWACHATSESSION(Z_PK,ZCONTACTJID,ZPARTNERNAME,ZSESSIONTYPE) VALUES (1,'15550100@s.whatsapp.net','Ann',0)",
              "INSERT INTO ZWAMESSAGE(Z_PK,ZISFROMME,ZCHATSESSION,ZMESSAGEDATE,ZTEXT,ZFROMJID) VALUES (1,0,1,484000123.25,'hey','15550100@s.whatsapp.net'),(2,1,1,484000124,'bye',NULL)",
              "DELETE FROM ZWAMESSAGE WHERE Z_PK=2"],
}
dbs = {}
for name, schema in schemas.items():
    path = os.path.join(out, name + '.db.tmp')
    if os.path.exists(path): os.remove(path)
    c = sqlite3.connect(path)
    c.execute('PRAGMA page_size=512'); c.execute('PRAGMA secure_delete=OFF'); c.execute('PRAGMA auto_vacuum=NONE')
    c.executescript(open(os.path.join(root, 'tools/mkbackup/schemas', schema + '.sql')).read())
    for sql in fill.get(name, []):
        try: c.execute(sql)
        except sqlite3.Error as e: print('seed', name, e, file=sys.stderr)
    c.commit(); c.close()
    data = open(path, 'rb').read(); os.remove(path)
    dbs[name] = data
    os.makedirs(os.path.join(out, 'fuzz_page_reader'), exist_ok=True)
    open(os.path.join(out, 'fuzz_page_reader', name + '.db'), 'wb').write(data)
    # Extraction seeds: a byte that picks the extraction reading this database, then the file.
    pick = {'sms': 0, 'sms38': 0, 'addressbook': 1, 'call': 2, 'callrecord': 2, 'notes': 3,
            'whatsapp': 4}[name]
    os.makedirs(os.path.join(out, 'fuzz_extract'), exist_ok=True)
    open(os.path.join(out, 'fuzz_extract', name + '.db'), 'wb').write(bytes([pick]) + data)
# Row decoder seeds: a selector byte (decoder and mode) and a leaf page of the matching table.
os.makedirs(os.path.join(out, 'fuzz_decode_row'), exist_ok=True)
tables = [('sms', 'message'), ('sms', 'handle'), ('sms', 'attachment'), ('sms', 'message_attachment_join'),
          ('addressbook', 'ABPersonFullTextSearch_content'), ('callrecord', 'ZCALLRECORD'), ('call', 'call'),
          ('notes', 'ZNOTE'), ('notes', 'ZNOTEBODY'), ('whatsapp', 'ZWAMESSAGE'), ('whatsapp', 'ZWACHATSESSION'),
          ('whatsapp', 'ZWAGROUPMEMBER'), ('whatsapp', 'ZWAMEDIAITEM')]
for pick, (name, table) in enumerate(tables):
    data = dbs[name]
    c = sqlite3.connect(':memory:')
    c.deserialize(data)
    root = c.execute('SELECT rootpage FROM sqlite_master WHERE name=?', (table,)).fetchone()[0]
    page = data[512 * (root - 1): 512 * root]
    for mode in (0, 0x80):
        open(os.path.join(out, 'fuzz_decode_row', '%s-%02x' % (table, pick | mode)), 'wb').write(bytes([pick | mode]) + page)
def put(target, name, data):
    os.makedirs(os.path.join(out, target), exist_ok=True)
    open(os.path.join(out, target, name), 'wb').write(data)
# Table dumps read whole message and contact databases.
for name in ('sms', 'sms38', 'addressbook'):
    put('fuzz_table_dump', name + '.db', dbs[name])
# Recovery: a column-count byte (1 + byte % 60 columns), then the leaf page searched and two
# free pages: the message and handle leaves with their deleted rows.
for name, table, columns in (('sms', 'message', 51), ('sms38', 'message', 38), ('sms', 'handle', 5)):
    data = dbs[name]
    c = sqlite3.connect(':memory:')
    c.deserialize(data)
    root = c.execute('SELECT rootpage FROM sqlite_master WHERE name=?', (table,)).fetchone()[0]
    page = data[512 * (root - 1): 512 * root]
    put('fuzz_recovery', '%s-%s' % (name, table), bytes([columns - 1]) + page + page)
# Databases with their write-ahead log (main file length, main file, log), one with rows only in
# old page versions and one whose main file is empty.
import struct, tempfile
def wal_seed(name, setup, empty_main=False):
    p = os.path.join(tempfile.mkdtemp(dir=work), 'w.db')
    c = sqlite3.connect(p, isolation_level=None)
    for pragma in ('page_size=512', 'journal_mode=WAL', 'wal_autocheckpoint=0'):
        c.execute('PRAGMA ' + pragma)
    setup(c)
    main, wal = read(p), read(p + '-wal')
    c.close()
    main = b'' if empty_main else main
    put('fuzz_wal', name, struct.pack('<I', len(main)) + main + wal)
def wal_people(c):
    c.execute('CREATE TABLE ABPerson (ROWID INTEGER PRIMARY KEY AUTOINCREMENT, First TEXT, '
              'Last TEXT, Middle TEXT, FirstPhonetic TEXT, MiddlePhonetic TEXT, '
              'LastPhonetic TEXT, Organization TEXT)')
    for n in ('Archer', 'Baker', 'Carter', 'Dalton'):
        c.execute("INSERT INTO ABPerson (First, Last, Organization) VALUES ('Anna', ?, 'Acme')", (n,))
    c.execute('PRAGMA wal_checkpoint(TRUNCATE)')
    c.execute("UPDATE ABPerson SET First='Bettina' WHERE Last='Baker'")
    c.execute("DELETE FROM ABPerson WHERE Last='Dalton'")
def wal_rows(c):
    c.execute('CREATE TABLE t(a INTEGER, b TEXT)')
    c.execute('CREATE TABLE u(a INTEGER, b TEXT)')
    c.execute('BEGIN')
    for i in range(60):
        c.execute('INSERT INTO t VALUES (?, ?)', (i, 'row %d' % i + 'x' * (i % 40)))
    c.execute('COMMIT')
    c.execute('INSERT INTO u SELECT * FROM t')
    c.execute('DELETE FROM t WHERE a % 3 = 0')
wal_seed('people-wal', wal_people)
wal_seed('rows-wal', wal_rows)
wal_seed('rows-wal-empty-main', wal_rows, True)
# Texts from backups for the HTML escaping and the file names: markup, paths, controls, emoji.
texts = ['<script>alert("x")</script> & \'quoted\'', '../../etc/passwd', '/abs/path/name.jpg',
         'line one\r\nline two\u0007\u0000end', 'Grüße 👍🏽 你好 \u200f\ufeff', '.hidden', 'CON',
         '\ud800 lone surrogate', 'x' * 300, 'a\\b:c*d?e"f<g>h|i']
for i, t in enumerate(texts):
    raw = t.encode('utf-16-le', 'surrogatepass')
    put('fuzz_export_text', 'text-%d' % i, raw)
    put('fuzz_safe_name', 'name-%d' % i, bytes([40 + 20 * i]) + raw)
P
ls "$out"
