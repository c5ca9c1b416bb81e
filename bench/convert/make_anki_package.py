#!/usr/bin/env python3
"""Writes an Anki package of the current format (version 3) for the benchmark.

    make_anki_package.py PACKAGE NOTES DECKS

A schema 18 collection (decks three deep, names with U+001F between parts),
NOTES notes of two HTML fields spread over DECKS decks, compressed as Anki
does (zstd, through the zstd tool, streamed so that no size is declared),
zipped with `meta` (version 3) and the update stub `collection.anki2`.
"""
import os
import random
import sqlite3
import subprocess
import sys
import tempfile
import zipfile

SCHEMA = """
CREATE TABLE col (id integer PRIMARY KEY, crt integer NOT NULL, mod integer NOT NULL,
  scm integer NOT NULL, ver integer NOT NULL, dty integer NOT NULL, usn integer NOT NULL,
  ls integer NOT NULL, conf text NOT NULL, models text NOT NULL, decks text NOT NULL,
  dconf text NOT NULL, tags text NOT NULL);
CREATE TABLE notes (id integer PRIMARY KEY, guid text NOT NULL, mid integer NOT NULL,
  mod integer NOT NULL, usn integer NOT NULL, tags text NOT NULL, flds text NOT NULL,
  sfld integer NOT NULL, csum integer NOT NULL, flags integer NOT NULL, data text NOT NULL);
CREATE TABLE cards (id integer PRIMARY KEY, nid integer NOT NULL, did integer NOT NULL,
  ord integer NOT NULL, mod integer NOT NULL, usn integer NOT NULL, type integer NOT NULL,
  queue integer NOT NULL, due integer NOT NULL, ivl integer NOT NULL, factor integer NOT NULL,
  reps integer NOT NULL, lapses integer NOT NULL, left integer NOT NULL, odue integer NOT NULL,
  odid integer NOT NULL, flags integer NOT NULL, data text NOT NULL);
CREATE INDEX ix_cards_nid ON cards (nid);
CREATE TABLE decks (id integer PRIMARY KEY NOT NULL, name text NOT NULL,
  mtime_secs integer NOT NULL, usn integer NOT NULL, common blob NOT NULL, kind blob NOT NULL);
"""

WORDS = ("maison chat chien arbre fleur livre table porte fenêtre voiture été hiver "
         "Straße Mädchen über café naïve façade œuvre").split()


def field(rng):
    words = " ".join(rng.choice(WORDS) for _ in range(rng.randint(1, 4)))
    shape = rng.randint(0, 3)
    if shape == 0:
        return words
    if shape == 1:
        return "<b>" + words + "</b>"
    if shape == 2:
        return "<div>" + words + "</div><div>" + rng.choice(WORDS) + "&nbsp;!</div>"
    return words + "<br>" + rng.choice(WORDS)


def main():
    package, notes, decks = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    rng = random.Random(1)
    with tempfile.TemporaryDirectory() as scratch:
        database = os.path.join(scratch, "collection.anki21b.db")
        db = sqlite3.connect(database)
        db.executescript(SCHEMA)
        db.execute("INSERT INTO col VALUES (1,0,0,0,18,0,0,0,'{}','','','{}','{}')")
        db.execute("INSERT INTO decks VALUES (1, 'Default', 0, 0, x'', x'0a00')")
        for d in range(decks):
            name = "\x1f".join(("Langues", "Groupe %d" % (d // 100), "Leçon %d" % d))
            db.execute("INSERT INTO decks VALUES (?, ?, 0, 0, x'', x'0a00')", (1000 + d, name))
        for n in range(notes):
            flds = field(rng) + "\x1f" + field(rng)
            db.execute("INSERT INTO notes VALUES (?, 'g', 1, 0, 0, '', ?, 0, 0, 0, '')",
                       (1_600_000_000_000 + n, flds))
            db.execute("INSERT INTO cards VALUES (?, ?, ?, 0, 0,0,0,0,0,0,0,0,0,0,0, 0, 0, '')",
                       (n + 1, 1_600_000_000_000 + n, 1000 + n % decks))
        db.commit()
        db.close()
        compressed = subprocess.run(["zstd", "-q", "-c", "-"], stdin=open(database, "rb"),
                                    stdout=subprocess.PIPE, check=True).stdout
        stub = os.path.join(scratch, "stub.db")
        sdb = sqlite3.connect(stub)
        sdb.executescript(SCHEMA)
        sdb.commit()
        sdb.close()
        with zipfile.ZipFile(package, "w", zipfile.ZIP_DEFLATED) as archive:
            archive.write(stub, "collection.anki2")
            archive.writestr("collection.anki21b", compressed, zipfile.ZIP_STORED)
            archive.writestr("meta", b"\x08\x03")
            archive.writestr("media", b"")


if __name__ == "__main__":
    main()
