#!/usr/bin/env python3
"""Writes COUNT KVTML files of the old KWordQuiz form into FOLDER, the same
bytes on every run: UTF-8 without byte order mark, about 10 kB each."""
import os
import random
import sys

WORDS = ("chat chien maison arbre fleur soleil lune étoile école été hiver "
         "garçon fête forêt château cœur sœur œuf naïve Noël crème où déjà "
         "Straße Mädchen Übung schön größer über Öl año niño mañana corazón "
         "lápiz Ärger čaj řeka žena šest ůl dvě").split()


def entry(rng):
    term = " ".join(rng.choice(WORDS) for _ in range(rng.randint(1, 3)))
    translation = " ".join(rng.choice(WORDS) for _ in range(rng.randint(1, 3)))
    return ("  <e>\n"
            f"    <o width=\"250\">{term}</o>\n"
            f"    <t width=\"250\">{translation}</t>\n"
            "  </e>\n")


def kvtml(rng, index, size):
    parts = ["<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n",
             "<!DOCTYPE kvtml SYSTEM \"kvoctrain.dtd\">\n",
             f"<kvtml encoding=\"UTF-8\" generator=\"kwordquiz 0.9.2\" cols=\"2\" "
             f"title=\"Liste {index}\">\n"]
    length = sum(len(p) for p in parts)
    while length < size:
        parts.append(entry(rng))
        length += len(parts[-1].encode())
    parts.append("</kvtml>\n")
    return "".join(parts).encode()


def main():
    folder, count = sys.argv[1], int(sys.argv[2])
    size = int(sys.argv[3]) if len(sys.argv) > 3 else 10_000
    os.makedirs(folder, exist_ok=True)
    rng = random.Random(20240607)
    for i in range(count):
        with open(os.path.join(folder, f"liste-{i:05d}.kvtml"), "wb") as f:
            f.write(kvtml(rng, i, size))


if __name__ == "__main__":
    main()
