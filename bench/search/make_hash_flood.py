#!/usr/bin/env python3
"""Writes inputs crafted against a fixed, public text hash, and controls of the same shape.

The hash is libstdc++'s std::hash<std::u16string_view> (_Hash_bytes, murmur-style,
seed 0xc70f6907, 64-bit size_t) over the text's UTF-16 units. Its mix is invertible
block by block: the last 8-byte block of a text can be solved for any wanted state.

  tree OUT [--control]   6,000 fiches in one folder, 300,000 distinct entries, each
                         in two neighbouring fiches (so that a table of recurring
                         entries keeps them); the hash that the sort's entry table
                         used (of line and partner together, plus the line's length
                         times 0x9E3779B97F4A7C15, folded to 32 bits) of every entry
                         falls in one band: its low BAND_BITS bits below 2^(BAND_BITS
                         - 4), a sixteenth of a table of 2^BAND_BITS slots and of
                         every smaller one. Search it for "zq".
  fiche OUT [--control]  one fiche of 100,000 distinct terms of 12 units sharing one
                         64-bit hash, each with the translation "x". Search it for
                         "zq", or export it to Anki.
  titles OUT [--control] 30,000 fiches in one folder whose titles (12 units, their
                         last four CJK ideographs or Hangul syllables, which NFC and
                         case folding keep) share one 64-bit hash: the keys of the
                         Anki export's deck names. Export it to Anki.

With --control the solved units are drawn at random from the same units instead:
same sizes, same kinds of characters, ordinary hashes. The same seed gives the same
bytes. Entries of the tree are ASCII letters (kept as they are by windows-1252), so
that the entries the sort sees are those of the file.
"""
import argparse
import os
import random

MASK = (1 << 64) - 1
MUL = (0xC6A4A793 << 32) + 0x5BD1E995
MUL_INVERSE = pow(MUL, -1, 1 << 64)
SEED = 0xC70F6907
GOLDEN = 0x9E3779B97F4A7C15
LETTERS = "abcdefghijklmnopqrstuvwxyz"


def shift_mix(v):
    return v ^ (v >> 47)  # its own inverse: 47 > 32


def block_mix(block):
    return shift_mix(block * MUL & MASK) * MUL & MASK


def block_unmix(mixed):
    return shift_mix(mixed * MUL_INVERSE & MASK) * MUL_INVERSE & MASK


def units_bytes(text):
    return text.encode("utf-16-le", "surrogatepass")


def state_after(data, state):
    """The hash state after whole blocks `data` (a multiple of 8 bytes)."""
    for at in range(0, len(data), 8):
        state = (state ^ block_mix(int.from_bytes(data[at:at + 8], "little"))) * MUL & MASK
    return state


def start_state(length_bytes):
    return SEED ^ (length_bytes * MUL & MASK)


def finish(state):
    return shift_mix(shift_mix(state) * MUL & MASK)


def unfinish(hash_value):
    return shift_mix(shift_mix(hash_value) * MUL_INVERSE & MASK)


def std_hash(text):
    """std::hash<std::u16string_view> of `text`, whose length is a multiple of 4 units."""
    data = units_bytes(text)
    assert len(data) % 8 == 0
    return finish(state_after(data, start_state(len(data))))


def solved_block(state, wanted_state):
    """The 8-byte block that takes `state` to `wanted_state`."""
    return block_unmix(state ^ (wanted_state * MUL_INVERSE & MASK)).to_bytes(8, "little")


def encode(lines):
    return b"\xff\xfe" + "".join(line + "\r\n" for line in lines).encode("utf-16-le", "surrogatepass")


def letters(rng, count):
    return "".join(rng.choice(LETTERS) for _ in range(count))


def band_entry(rng, line, partner_start, band_bits):
    """Four letters that end the partner so that the entry's folded hash is in the band."""
    both_units = len(line) + len(partner_start) + 4
    state = state_after(units_bytes(line + partner_start), start_state(2 * both_units))
    band = (1 << (band_bits - 4)) - 1
    slot_mask = (1 << band_bits) - 1
    added = len(line) * GOLDEN & MASK
    while True:
        end = letters(rng, 4)
        block = int.from_bytes(units_bytes(end), "little")
        hashed = finish((state ^ block_mix(block)) * MUL & MASK) + added & MASK
        folded = (hashed ^ hashed >> 32) & 0xFFFFFFFF
        if (folded & slot_mask) <= band:
            return end


def write_tree(out, control, rng, band_bits):
    fiches, per_fiche = 6000, 100
    os.makedirs(out)
    seen = set()
    for pair in range(fiches // 2):
        lines = [f"Liste {pair}"]
        for _ in range(per_fiche):
            while True:
                term = "zq" + letters(rng, 6)
                start = letters(rng, 4)
                end = letters(rng, 4) if control else band_entry(rng, term, start, band_bits)
                if (term, start + end) not in seen:
                    break
            seen.add((term, start + end))
            lines += [term, start + end]
        data = encode(lines)
        for n in (2 * pair, 2 * pair + 1):
            with open(os.path.join(out, f"f{n:05}.fic"), "wb") as f:
                f.write(data)


def safe_unit(unit):
    """A unit that a fiche keeps as it is inside a line."""
    return (0x20 <= unit < 0x7F or 0xA0 <= unit < 0xD800 or 0xE000 <= unit < 0xFFFE) and unit not in (
        0x2028, 0x2029, 0xFEFF)


def safe_units(rng, count):
    units = []
    while len(units) < count:
        unit = rng.randrange(0x10000)
        if safe_unit(unit):
            units.append(chr(unit))
    return "".join(units)


def write_fiche(out, control, rng):
    terms, units = 100_000, 12
    start = start_state(2 * units)
    wanted = unfinish(rng.getrandbits(64))
    lines = ["Liste"]
    seen = set()
    while len(lines) < 1 + 2 * terms:
        head = "zq" + letters(rng, 6)
        if head in seen:
            continue
        if control:
            tail = safe_units(rng, 4)
        else:
            block = solved_block(state_after(units_bytes(head), start), wanted)
            tail = block.decode("utf-16-le", "surrogatepass")
            if not all(safe_unit(ord(c)) for c in tail):
                continue
        seen.add(head)
        lines += [head + tail, "x"]
    os.makedirs(out)
    with open(os.path.join(out, "flood.fic"), "wb") as f:
        f.write(encode(lines))
    if not control:
        assert len({std_hash(lines[k]) for k in range(1, len(lines), 2)}) == 1


def stable_unit(unit):
    """A unit that a deck name part and its key (NFC, case folded) keep as it is."""
    return 0x4E00 <= unit <= 0x9FFF or 0xAC00 <= unit <= 0xD7A3


def write_titles(out, control, rng):
    fiches, units = 30_000, 12
    start = start_state(2 * units)
    wanted = unfinish(rng.getrandbits(64))
    os.makedirs(out)
    seen = set()
    while len(seen) < fiches:
        head = "zq" + letters(rng, 6)
        if head in seen:
            continue
        if control:
            tail = "".join(chr(rng.choice([rng.randint(0x4E00, 0x9FFF), rng.randint(0xAC00, 0xD7A3)]))
                           for _ in range(4))
        else:
            block = solved_block(state_after(units_bytes(head), start), wanted)
            tail = block.decode("utf-16-le", "surrogatepass")
            if not all(stable_unit(ord(c)) for c in tail):
                continue
            assert std_hash(head + tail) == finish(wanted)
        with open(os.path.join(out, f"t{len(seen):05}.fic"), "wb") as f:
            f.write(encode([head + tail, "a", "b"]))
        seen.add(head)


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("shape", choices=["tree", "fiche", "titles"])
    parser.add_argument("out", help="folder to create (must not exist)")
    parser.add_argument("--control", action="store_true")
    parser.add_argument("--seed", type=int, default=2026)
    parser.add_argument("--band-bits", type=int, default=19,
                        help="log2 of the slots of the entry table of each run (tree)")
    args = parser.parse_args()
    rng = random.Random(args.seed)
    if args.shape == "tree":
        write_tree(args.out, args.control, rng, args.band_bits)
    elif args.shape == "fiche":
        write_fiche(args.out, args.control, rng)
    else:
        write_titles(args.out, args.control, rng)


if __name__ == "__main__":
    main()
