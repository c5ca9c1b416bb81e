#!/usr/bin/env python3
"""Writes the big inputs of the limits benchmark, the same bytes on every run.

  make_limits_data.py fiche-1g FILE          about 1 GiB of UTF-16LE entry lines
  make_limits_data.py sparse FILE BYTES      BYTES of zeros that take no disk room
  make_limits_data.py long-line-fiche FILE N a fiche whose term is N characters
  make_limits_data.py long-line-kvtml FILE N a KVTML file whose entry is N characters
  make_limits_data.py many-fiches DIR N      N small fiches in one folder
  make_limits_data.py many-kvtml DIR N       N small KVTML files in one folder
  make_limits_data.py million-results DIR    1,000 fiches of 1,000 entries: the word
                                             "maison" in each term, 1,000,000 results
  make_limits_data.py long-title FILE        a title of 100,000 characters over
                                             10,000 lines "a": one distinct result
  make_limits_data.py run-of-z FILE N        one entry line of N letters "z"
  make_limits_data.py line-ends FILE N       N bytes of LF (ANSI) after a title

Every fiche holds the word "chat" in a few lines, and never "zzzq".
"""
import os
import random
import sys

SYLLABLES = ["ba", "ce", "di", "fo", "gu", "la", "me", "ni", "po", "ru", "sa", "te", "vi",
             "é", "è", "à", "ç", "ü", "ñ"]
CHUNK = 1 << 20


def word(rng):
    return "".join(rng.choice(SYLLABLES) for _ in range(rng.randint(1, 4)))


def utf16_fiche(lines):
    return b"\xff\xfe" + "".join(line + "\r\n" for line in lines).encode("utf-16-le")


def fiche_1g(path):
    """A 4 MiB block of varied entries, written 256 times after the title."""
    rng = random.Random(1)
    lines = []
    characters = 0
    while characters < 2 << 20:  # 2 Mi characters: 4 MiB
        term = " ".join(word(rng) for _ in range(rng.randint(1, 4)))
        if rng.random() < 0.001:
            term += " chat"
        lines += [term, " ".join(word(rng) for _ in range(rng.randint(1, 4)))]
        characters += len(lines[-2]) + len(lines[-1]) + 4
    block = "".join(line + "\r\n" for line in lines).encode("utf-16-le")
    with open(path, "wb") as out:
        out.write(utf16_fiche(["Un gigaoctet"]))
        for _ in range(256):
            out.write(block)


def sparse(path, size):
    with open(path, "wb") as out:
        out.truncate(size)


def long_text(out, encoding, n):
    chunk = ("x" * CHUNK).encode(encoding)
    for _ in range(n // CHUNK):
        out.write(chunk)
    out.write(("x" * (n % CHUNK)).encode(encoding))


def long_line_fiche(path, n):
    with open(path, "wb") as out:
        out.write(b"\xff\xfe" + "Longue ligne\r\n".encode("utf-16-le"))
        long_text(out, "utf-16-le", n - 5)
        out.write(" chat\r\ncat\r\n".encode("utf-16-le"))


def long_line_kvtml(path, n):
    with open(path, "wb") as out:
        out.write(b'<kvtml title="Longue ligne">\n<e>\n<o>')
        long_text(out, "ascii", n - 5)
        out.write(b" chat</o>\n<t>cat</t>\n</e>\n</kvtml>\n")


def many(folder, n, name, data):
    os.makedirs(folder, exist_ok=True)
    for i in range(n):
        with open(os.path.join(folder, name % i), "wb") as out:
            out.write(data(i))


def million_results(folder):
    os.makedirs(folder, exist_ok=True)
    for f in range(1000):
        lines = ["Fiche %d" % f]
        for e in range(1000):
            lines += ["la maison %d-%d" % (f, e), "the house %d-%d" % (f, e)]
        with open(os.path.join(folder, "f%04d.fic" % f), "wb") as out:
            out.write(utf16_fiche(lines))


def long_title(path):
    with open(path, "wb") as out:
        out.write(b"T" * 100000 + b"\n" + b"a\n" * 10000)


def run_of_z(path, n):
    with open(path, "wb") as out:
        out.write(b"Z\n")
        for _ in range(n // CHUNK):
            out.write(b"z" * CHUNK)
        out.write(b"z" * (n % CHUNK) + b"\n")


def line_ends(path, n):
    with open(path, "wb") as out:
        out.write(b"Fins de ligne\n")
        for _ in range(n // CHUNK):
            out.write(b"\n" * CHUNK)
        out.write(b"\n" * (n % CHUNK))


def main():
    kind, target = sys.argv[1], sys.argv[2]
    if kind == "fiche-1g":
        fiche_1g(target)
    elif kind == "sparse":
        sparse(target, int(sys.argv[3]))
    elif kind == "long-line-fiche":
        long_line_fiche(target, int(sys.argv[3]))
    elif kind == "long-line-kvtml":
        long_line_kvtml(target, int(sys.argv[3]))
    elif kind == "many-fiches":
        fiche = utf16_fiche(["Petite fiche", "le chat", "the cat"])
        many(target, int(sys.argv[3]), "f%06d.fic", lambda i: fiche)
    elif kind == "many-kvtml":
        many(target, int(sys.argv[3]), "k%06d.kvtml",
             lambda i: b'<kvtml title="Petit">\n<e>\n<o>le chat %d</o>\n<t>the cat</t>\n'
                       b"</e>\n</kvtml>\n" % i)
    elif kind == "million-results":
        million_results(target)
    elif kind == "long-title":
        long_title(target)
    elif kind == "run-of-z":
        run_of_z(target, int(sys.argv[3]))
    elif kind == "line-ends":
        line_ends(target, int(sys.argv[3]))
    else:
        sys.exit("unknown kind: " + kind)


if __name__ == "__main__":
    main()
