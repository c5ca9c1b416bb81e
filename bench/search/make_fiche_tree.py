#!/usr/bin/env python3
"""Writes a deterministic tree of fiches for the search benchmarks.

The same seed and sizes always give the same bytes. Most fiches are UTF-16LE as
Cardmill writes them; the others are UTF-16BE, UTF-8 with its byte order mark and
windows-1252 text without one. Some folders are hidden (the search leaves them
out), some fiches are copies of others, entries repeat inside a fiche, and some
words lie outside windows-1252. Two words are planted: RARE_WORD in a few entries,
COMMON_WORD in about COMMON_SHARE of the entry lines.
"""
import argparse
import os
import random

RARE_WORD = "zéphyrine"
COMMON_WORD = "maison"

SYLLABLES = ["ba", "ce", "di", "fo", "gu", "la", "me", "ni", "po", "ru", "sa", "te", "vi",
             "to", "ka", "ri", "ne", "lo", "mu", "pe", "an", "on", "er", "is", "ou", "ch",
             "é", "è", "à", "ç", "ü", "ö", "ñ", "ß"]
OUTSIDE_1252 = ["ř", "č", "ő", "Ω", "ж", "ł", "ę", "日本"]


def word(rng):
    text = "".join(rng.choice(SYLLABLES) for _ in range(rng.randint(1, 4)))
    if rng.random() < 0.02:
        text += rng.choice(OUTSIDE_1252)
    return text.capitalize() if rng.random() < 0.2 else text


def entry_line(rng, common_share):
    words = [word(rng) for _ in range(rng.randint(1, 4))]
    if rng.random() < common_share:
        words.insert(rng.randint(0, len(words)), COMMON_WORD if rng.random() < 0.8 else "MAISON")
    return " ".join(words)


def fiche_lines(rng, entries, common_share, rare_share):
    lines = ["Liste " + word(rng)]
    for _ in range(entries):
        term, translation = entry_line(rng, common_share), entry_line(rng, common_share)
        if rng.random() < rare_share:
            term += " " + RARE_WORD
        lines += [term, translation]
        if rng.random() < 0.03:  # the same entry twice in one fiche
            lines += [term, translation]
    return lines


def encode(lines, encoding):
    text = "".join(line + "\r\n" for line in lines)
    if encoding == "utf-16le":
        return b"\xff\xfe" + text.encode("utf-16-le")
    if encoding == "utf-16be":
        return b"\xfe\xff" + text.encode("utf-16-be")
    if encoding == "utf-8":
        return b"\xef\xbb\xbf" + text.encode("utf-8")
    return text.encode("cp1252", errors="replace")


def folder_paths(count, fan_out, depth):
    """Breadth-first folder paths below the root ("" is the root itself)."""
    paths, level = [""], [""]
    for d in range(depth):
        level = [f"{p}/d{d}-{i}".lstrip("/") for p in level for i in range(fan_out)]
        paths += level
        if len(paths) >= count:
            break
    return paths[:count]


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("out", help="folder to create (must not exist)")
    parser.add_argument("--seed", type=int, default=2026)
    parser.add_argument("--fiches", type=int, default=50000)
    parser.add_argument("--fiches-per-folder", type=int, default=50)
    parser.add_argument("--fan-out", type=int, default=8)
    parser.add_argument("--depth", type=int, default=4)
    parser.add_argument("--entries", type=int, default=135, help="entries per fiche, on average")
    parser.add_argument("--common-share", type=float, default=0.075)
    parser.add_argument("--rare-share", type=float, default=0.000005)
    parser.add_argument("--copy-share", type=float, default=0.02)
    parser.add_argument("--hidden-every", type=int, default=97,
                        help="one fiche in this many goes to a hidden folder; 0: none")
    args = parser.parse_args()

    rng = random.Random(args.seed)
    folders = folder_paths(-(-args.fiches // args.fiches_per_folder), args.fan_out, args.depth)
    os.makedirs(args.out)
    written = []
    for n in range(args.fiches):
        folder = folders[n % len(folders)]
        # Now and then a fiche in a hidden folder: never searched.
        hidden = args.hidden_every > 0 and n % args.hidden_every == 0
        folder_path = os.path.join(args.out, folder, ".cache" if hidden else "")
        os.makedirs(folder_path, exist_ok=True)
        if written and rng.random() < args.copy_share:
            data = rng.choice(written)
        else:
            roll = rng.random()
            encoding = ("utf-16le" if roll < 0.85 else "utf-16be" if roll < 0.9
                        else "utf-8" if roll < 0.95 else "cp1252")
            entries = rng.randint(args.entries // 2, args.entries * 3 // 2)
            data = encode(fiche_lines(rng, entries, args.common_share, args.rare_share), encoding)
            if len(written) < 200:
                written.append(data)
        name = f"{word(rng)}-{n}" + (".FIC" if n % 50 == 7 else ".fic")
        with open(os.path.join(folder_path, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
