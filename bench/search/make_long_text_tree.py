#!/usr/bin/env python3
"""Writes a deterministic tree of fiches with very long titles or very long lines.

Texts are windows-1252 without byte order mark (one byte a character), made of
syllables that never form the searched word WORD. With --title-length, every fiche
has a title of that many characters (all distinct) and --results entries of a few
words holding WORD, drawn from a small shared pool, so that results show the same
entry from many fiches. With --line-length, every fiche has a short title and
--results distinct matching lines of that many characters. The same seed and sizes
always give the same bytes.

The three trees of the benchmarks (search WORD):
  make_long_text_tree.py OUT --fiches 1000 --title-length 200000 --results 1
  make_long_text_tree.py OUT --fiches 2000 --title-length 50000 --results 10
  make_long_text_tree.py OUT --fiches 5000 --line-length 40000 --results 1
"""
import argparse
import os
import random

from make_fiche_tree import SYLLABLES

WORD = "wyw"  # no syllable holds a "w" or a "y"


def text(rng, length):
    syllables = rng.choices(SYLLABLES, k=length // 2 + 4)
    counts = rng.choices(range(1, 5), k=len(syllables))
    words, at = [], 0
    while at < len(syllables):
        words.append("".join(syllables[at:at + counts[at]]))
        at += counts[at]
    return " ".join(words)[:length]


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("out", help="folder to create (must not exist)")
    parser.add_argument("--seed", type=int, default=2026)
    parser.add_argument("--fiches", type=int, default=1000)
    parser.add_argument("--title-length", type=int, default=0)
    parser.add_argument("--line-length", type=int, default=0)
    parser.add_argument("--results", type=int, default=1, help="matching lines per fiche")
    parser.add_argument("--fiches-per-folder", type=int, default=100)
    args = parser.parse_args()

    rng = random.Random(args.seed)
    pool = [(text(rng, 20) + " " + WORD, "the " + text(rng, 15)) for _ in range(40)]
    os.makedirs(args.out)
    for n in range(args.fiches):
        folder = os.path.join(args.out, f"dossier{n // args.fiches_per_folder}")
        os.makedirs(folder, exist_ok=True)
        if args.title_length:
            lines = [text(rng, args.title_length - 8) + f" {n:07d}"]
            for entry in rng.sample(pool, args.results):
                lines += entry
        else:
            lines = [f"Liste {n}"]
            for _ in range(args.results):
                line = text(rng, args.line_length - len(WORD) - 1)
                lines += [WORD + " " + line, "the " + text(rng, 15)]
        with open(os.path.join(folder, f"liste{n}.fic"), "wb") as f:
            f.write("".join(line + "\r\n" for line in lines).encode("cp1252"))


if __name__ == "__main__":
    main()
