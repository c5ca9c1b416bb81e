#!/usr/bin/env python3
"""Writes a deterministic tree of fiches whose entries recur, as real collections do.

Every entry (a term and its translation) is drawn from one shared pool, so the same
pair appears in many fiches; titles come from a small set shared by whole levels
("Niveau 3 - Liste 2"). Fiches are mostly UTF-16LE, the rest UTF-16BE, UTF-8 with
its byte order mark and windows-1252 without one. Texts hold precomposed letters
only (no decomposed accents, no dotted or dotless i), so the shown text is the
text read. The same seed and sizes always give the same bytes.

The two trees of the benchmarks:
  make_recurring_tree.py OUT --fiches 1000 --pairs 1000 --pool 5000   # 2 M results of "e"
  make_recurring_tree.py OUT --fiches 20000 --pairs 135 --pool 20000  # 5 M results of "e"
"""
import argparse
import os
import random

from make_fiche_tree import encode

SYLLABLES = ["ba", "ce", "di", "fo", "gu", "la", "me", "ni", "po", "ru", "sa", "te", "vi",
             "to", "ka", "ri", "ne", "lo", "mu", "pe", "an", "on", "er", "is", "ou", "ch",
             "é", "è", "à", "ç", "ü", "ö", "ñ", "ß"]


def word(rng):
    text = "".join(rng.choice(SYLLABLES) for _ in range(rng.randint(1, 4)))
    return text.capitalize() if rng.random() < 0.2 else text


def pool_entry(rng):
    # Both lines hold an "e", so every line of every fiche matches the letter.
    term = " ".join(word(rng) for _ in range(rng.randint(1, 3))) + " le"
    translation = "the " + " ".join(word(rng) for _ in range(rng.randint(1, 3)))
    return term, translation


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("out", help="folder to create (must not exist)")
    parser.add_argument("--seed", type=int, default=2026)
    parser.add_argument("--fiches", type=int, default=1000)
    parser.add_argument("--pairs", type=int, default=1000, help="entries per fiche")
    parser.add_argument("--pool", type=int, default=5000, help="distinct entries in all")
    parser.add_argument("--titles", type=int, default=40, help="distinct titles in all")
    parser.add_argument("--fiches-per-folder", type=int, default=50)
    args = parser.parse_args()

    rng = random.Random(args.seed)
    pool = [pool_entry(rng) for _ in range(args.pool)]
    titles = [f"Niveau {n // 8 + 1} - Liste {n % 8 + 1}" for n in range(args.titles)]
    os.makedirs(args.out)
    for n in range(args.fiches):
        level = n // args.fiches_per_folder
        folder = os.path.join(args.out, f"niveau{level % 10}", f"classe{level}")
        os.makedirs(folder, exist_ok=True)
        lines = [titles[n % len(titles)]]
        # A fiche holds an entry once: its lines are all results.
        for entry in rng.sample(pool, min(args.pairs, len(pool))):
            lines += entry
        roll = rng.random()
        encoding = ("utf-16le" if roll < 0.7 else "utf-16be" if roll < 0.8
                    else "utf-8" if roll < 0.9 else "cp1252")
        with open(os.path.join(folder, f"liste{n}.fic"), "wb") as f:
            f.write(encode(lines, encoding))


if __name__ == "__main__":
    main()
