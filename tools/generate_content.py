#!/usr/bin/env python3
"""Generates the built-in content tables of Quorel Dizadada.

Writes, under resources/data/:
  chord_sets.json        the chord-set groups (Voicings, Song Sets, Artist Sets, Community, Uncommon)
  explore_sets.json      the Explore palettes (17 genres x bright, dark, neutral)
  content_tags.json      the content tag table (names, sub-categories and mood words)
  guitar_positions.json  guitar shapes for 63 chord types
  tunings.json           the fretted-instrument tunings

Everything is derived from the fixed SEED and from resources/data/chord_types.json (the chord-type names,
formulas and identities), so a rerun writes byte-identical files. Identities are hashed from the seed and a
stable key of each item (never from the generation order): saved sessions refer to them, so editing one
set never moves the identity of another.

Every chord is checked against a model of the plug-in's chord recognition before it is written, and every
guitar shape against the chord's tones in standard tuning; the script stops with an error when a table
would miss one of its fixed counts.

Usage: python3 tools/generate_content.py [--check] [--chord-types FILE]
  --check        compares the tables with the files instead of writing them (exit status 1 when stale)
  --chord-types  reads the chord types from FILE instead of resources/data/chord_types.json
"""

import hashlib
import itertools
import json
import os
import random
import sys

SEED = 20240611
ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
DATA = os.path.join(ROOT, "resources", "data")

NOTE_NAMES = ["C", "C#/Db", "D", "D#/Eb", "E", "F", "F#/Gb", "G", "G#/Ab", "A", "A#/Bb", "B"]

SEMITONES_BY_DEGREE = {
    "1": 0, "b2": 1, "2": 2, "#2": 3, "bb3": 2, "b3": 3, "3": 4, "#3": 5, "b4": 4, "4": 5, "#4": 6, "b5": 6,
    "5": 7, "#5": 8, "bb6": 7, "b6": 8, "6": 9, "#6": 10, "bb7": 9, "b7": 10, "7": 11, "b9": 13, "9": 14,
    "#9": 15, "b11": 16, "11": 17, "#11": 18, "b13": 20, "13": 21, "#13": 22,
}


class GenerationError(Exception):
    pass


def fail(message):
    raise GenerationError(message)


def stable_uuid(*key):
    """A version-4 identity hashed from the seed and a stable key."""
    digest = bytearray(hashlib.sha256(("%d|" % SEED + "|".join(key)).encode("utf-8")).digest()[:16])
    digest[6] = (digest[6] & 0x0F) | 0x40
    digest[8] = (digest[8] & 0x3F) | 0x80
    h = digest.hex()
    return "%s-%s-%s-%s-%s" % (h[0:8], h[8:12], h[12:16], h[16:20], h[20:32])


def rng_for(*key):
    return random.Random(hashlib.sha256(("%d|" % SEED + "|".join(key)).encode("utf-8")).hexdigest())


# ---------------------------------------------------------------------------------------------------------
# Chord types and a model of the recognition that the plug-in applies to every voicing

class ChordTypes:
    def __init__(self, path):
        with open(path, encoding="utf-8") as f:
            table = json.load(f)
        self.rows = []
        for name, row in table.items():
            formula = row["formula"]
            intervals = [SEMITONES_BY_DEGREE.get(d, 0) for d in formula]
            self.rows.append({
                "name": row["name"],
                "formula": formula,
                "intervals": intervals,
                "optional": row.get("optional", []),
                "uuid": row["uuid"],
                "pcs": frozenset(i % 12 for i in intervals),
            })
        self.by_name = {r["name"]: r for r in self.rows}
        # interval key -> every type that lists it; the plug-in keeps one of them, so a key is only used when
        # all of its types have the same tones and formula size (then the choice cannot change a result)
        self.by_key = {}
        for row in self.rows:
            for s in self.interval_sets(row):
                if all(v < 12 for v in s):
                    self.by_key.setdefault(tuple(s), []).append(row)

    @staticmethod
    def interval_sets(row):
        intervals = row["intervals"]
        sets = [list(intervals)]
        subsets = []
        for x in reversed(row["optional"]):
            subsets = subsets + [[x] + s for s in subsets] + [[x]]
        for s in subsets:
            reduced = [v for i, v in enumerate(intervals) if i not in s]
            if reduced not in sets:
                sets.append(reduced)
        for v in intervals:
            if v > 12:
                for existing in list(sets):
                    copy = sorted(v - 12 if x == v else x for x in existing)
                    if copy not in sets:
                        sets.append(copy)
        return sets

    def lookup(self, intervals):
        """Every type the interval index may answer for a key (the plug-in keeps one of them)."""
        return self.by_key.get(tuple(intervals), [])


def _candidates(types, notes):
    result = []
    for r in notes:
        ints = sorted((n - r) % 12 for n in notes)
        found = types.lookup(ints)
        if not found and len(notes) >= 3 and not ({6, 7, 8} & set(ints)):
            found = types.lookup(sorted(ints + [7]))
        if found:
            result.append((r, found))
    return result


def _keep_triads(cands, extra=()):
    """Keeps the candidates of three-degree types; None when the index's choice would decide that."""
    kept = []
    for r, found in cands:
        flags = {len(t["formula"]) == 3 or t["name"] in extra for t in found}
        if len(flags) > 1:
            return None
        if flags == {True}:
            kept.append((r, found))
    return kept or cands


def _nearest(cands, preferred):
    if cands is None:
        return None
    best = None
    for r, found in cands:
        d = abs(r - preferred)
        if best is None or d < best[0]:
            best = (d, r, found)
    r, found = best[1], best[2]
    if len({t["pcs"] for t in found}) > 1:
        return None  # the outcome would depend on which duplicate the index keeps
    return r, found[0]


def recognise_voicing(types, intervals):
    """Root pitch class and type the plug-in gives a chord-set voicing (read in the voicing's own order)."""
    notes = []
    for i in intervals:
        if i % 12 not in notes:
            notes.append(i % 12)
    cands = _candidates(types, notes)
    if not cands:
        return None
    if len(cands) > 1 and len(notes) == 3:
        cands = _keep_triads(cands)
    return _nearest(cands, notes[0])


def recognise_midi(types, midi):
    """Root pitch class and type that recognition gives a set of played notes (lowest note preferred)."""
    midi = sorted(midi)
    notes = []
    for m in midi:
        if m % 12 not in notes:
            notes.append(m % 12)
    cands = _candidates(types, notes)
    if not cands:
        return None
    if len(cands) > 1:
        triad = len(notes) == 3 and any(
            sorted((o - n) % 12 for o in notes if o != n) in ([3, 7], [4, 7]) for n in notes)
        if triad:
            cands = _keep_triads(cands, ("maj add 11",))
    return _nearest(cands, midi[0] % 12)


# ---------------------------------------------------------------------------------------------------------
# Chord symbols of progressions

ROMAN = {"I": 0, "II": 2, "III": 4, "IV": 5, "V": 7, "VI": 9, "VII": 11}
# in a minor key the numerals count on the natural minor scale, so "VI" is the major chord on its sixth degree
ROMAN_MINOR = {"I": 0, "II": 2, "III": 3, "IV": 5, "V": 7, "VI": 8, "VII": 10}

# suffix -> (type for an upper-case numeral, type for a lower-case numeral)
SUFFIXES = {
    "": ("maj", "min"), "7": ("7", "min7"), "maj7": ("maj7", "maj7"), "9": ("9", "min9"),
    "maj9": ("maj9", "maj9"), "11": ("11", "min11"), "13": ("13", "min13"), "maj13": ("maj13", "maj13"),
    "6": ("maj add 13", "min6"), "69": ("6 9", "min6 9"), "add9": ("maj add 9", "min add 9"),
    "o": ("dim", "dim"), "o7": ("dim7", "dim7"), "m7b5": ("min7(b5)", "min7(b5)"), "+": ("aug", "aug"),
    "sus2": ("sus2", "sus2"), "sus4": ("sus4", "sus4"), "7sus4": ("7(sus4)", "7(sus4)"),
    "9sus4": ("9(sus4)", "9(sus4)"), "5": ("5", "5"), "7b9": ("7 b9", "7 b9"), "7#9": ("7 #9", "7 #9"),
    "mM7": ("min maj7", "min maj7"), "maj7#11": ("maj7 #11", "maj7 #11"), "7#5": ("7(#5)", "7(#5)"),
    "m7b9": ("min7 b9", "min7 b9"), "7b5": ("7(b5)", "7(b5)"), "add11": ("maj add 11", "min add 11"),
}


def parse_symbol(token, minor=False):
    """'bVII7', 'ii7', 'V/3' ... -> (semitones above the key root, type name, bass: 0 root, 1 third, 2 fifth).
    In a minor key a flat on III, VI or VII only restates the key's own degree."""
    bass = 0
    if "/" in token:
        token, inv = token.split("/")
        bass = {"3": 1, "5": 2}[inv]
    shift = 0
    while token and token[0] in "b#":
        shift += -1 if token[0] == "b" else 1
        token = token[1:]
    numeral = ""
    while token and token[0].upper() in "IV" and (not numeral or token[0].isupper() == numeral[0].isupper()):
        numeral += token[0]
        token = token[1:]
    if numeral.upper() not in ROMAN:
        fail("bad chord symbol %r" % token)
    upper = numeral.isupper()
    if token not in SUFFIXES:
        fail("bad chord suffix %r" % token)
    type_name = SUFFIXES[token][0 if upper else 1]
    if minor:
        if numeral.upper() in ("III", "VI", "VII") and shift < 0:
            shift += 1
        return (ROMAN_MINOR[numeral.upper()] + shift) % 12, type_name, bass
    return (ROMAN[numeral.upper()] + shift) % 12, type_name, bass


# ---------------------------------------------------------------------------------------------------------
# Voicing: turns a chord into MIDI offsets from middle C, the root first

STYLES = {
    # bass range, upper range, upper spread (min, max), doubling of triads above
    "satb": ((40, 55), (55, 77), (7, 19)),
    "close": ((36, 50), (55, 72), (3, 12)),
    "piano": ((36, 48), (57, 74), (3, 14)),
    "open": ((36, 48), (52, 79), (12, 24)),
    "jazz": ((36, 50), (52, 70), (3, 12)),
    "pad": ((36, 48), (55, 84), (12, 26)),
    "guitar": ((40, 52), (52, 72), (7, 17)),
    "power": ((40, 52), (0, 0), (0, 0)),
    "high": ((48, 60), (62, 81), (3, 14)),
}


class Voicer:
    def __init__(self, types, style):
        self.types = types
        self.style = style
        self.prev_bass = None
        self.prev_upper = None

    def voice(self, root, type_name, bass_choice=0, reduce=True):
        t = self.types.by_name.get(type_name)
        if t is None:
            fail("unknown chord type %r" % type_name)
        style = self.style
        if type_name == "5":
            style = "power"
        elif style == "power":
            style = "guitar"
        (blo, bhi), (ulo, uhi), (smin, smax) = STYLES[style]
        tones = [i % 12 for i in t["intervals"]]
        if reduce and len(set(tones)) >= 5:
            # large chords leave out the tones their type marks as optional (the fifth, the ninth under a 13th)
            tones = [x for i, x in enumerate(tones) if i not in t["optional"]]
        if style == "power":
            bass = self._near_bass(root, blo, bhi)
            result = [bass, bass + 7, bass + 12]
            self.prev_bass = bass
            return result
        bass_pc = (root + [0, tones[1] if len(tones) > 1 else 0, tones[2] if len(tones) > 2 else 0][bass_choice]) % 12
        bass = self._near_bass(bass_pc, blo, bhi)
        upper_pcs = [(root + x) % 12 for x in dict.fromkeys(tones)]
        if style == "jazz" and len(upper_pcs) >= 4:
            upper_pcs = upper_pcs[1:]  # rootless above the bass
            if len(upper_pcs) >= 5 and (root + 7) % 12 in upper_pcs:
                upper_pcs.remove((root + 7) % 12)
        if bass_choice != 0 and root % 12 not in upper_pcs:
            upper_pcs.append(root % 12)
        doubled = len(upper_pcs) == 3 and style in ("piano", "open", "pad", "guitar")
        # the preferred layout first; then without the doubled root; then with a little more room
        for double, widen in ((doubled, 0), (False, 0), (False, 5)):
            pcs = upper_pcs + [root % 12] if double else upper_pcs
            best = self._best_upper(pcs, bass, ulo - widen, uhi + widen, smin, smax + widen, style)
            if best is not None:
                self.prev_bass = bass
                self.prev_upper = best
                return [bass] + best
        fail("cannot voice %s in %s" % (type_name, style))

    def _best_upper(self, pcs, bass, ulo, uhi, smin, smax, style):
        positions = []
        for pc in pcs:
            options = [n for n in range(ulo, uhi + 1) if n % 12 == pc and n >= bass + 3]
            if not options:
                return None
            positions.append(options)
        best = None
        for combo in itertools.product(*positions):
            notes = sorted(combo)
            if len(set(notes)) != len(notes):
                continue
            spread = notes[-1] - notes[0]
            if spread < smin or spread > smax:
                continue
            if style == "satb" and any(b - a > 12 for a, b in zip(notes, notes[1:])):
                continue
            score = self._movement(notes) + abs((notes[0] + notes[-1]) / 2 - (ulo + uhi) / 2) * 0.3
            # adjacent semitones blur a voicing; jazz clusters accept one, other styles avoid them
            seconds = sum(1 for a, b in zip(notes, notes[1:]) if b - a == 1)
            score += seconds * (2 if style == "jazz" else 6)
            if best is None or score < best[0]:
                best = (score, notes)
        return best[1] if best else None

    def _near_bass(self, pc, lo, hi):
        # the bass moves by the smallest step but is drawn back to the middle of its range
        options = [n for n in range(lo, hi + 1) if n % 12 == pc]
        centre = (lo + hi) / 2
        target = self.prev_bass if self.prev_bass is not None else centre
        return min(options, key=lambda n: (abs(n - target) + 0.6 * abs(n - centre), n))

    def _movement(self, notes):
        if not self.prev_upper:
            return 0
        prev = self.prev_upper
        if len(prev) == len(notes):
            return sum(abs(a - b) for a, b in zip(prev, notes))
        return abs(sum(prev) / len(prev) - sum(notes) / len(notes)) * len(notes) + 2


def chord_entry(types, key_root, symbol, voicer, minor=False):
    """One voicing object of a table, checked against the recognition model."""
    degree, type_name, bass_choice = parse_symbol(symbol, minor)
    root = (key_root + degree) % 12
    for attempt, reduce in ((bass_choice, True), (0, True), (0, False)):
        midi = voicer.voice(root, type_name, attempt, reduce)
        intervals = [m - 60 for m in midi]
        if attempt != 0:
            # the voicing lists its root first, so that it is read as the chord it is meant to be
            root_note = next(m for m in midi if m % 12 == root)
            intervals = [root_note - 60] + [m - 60 for m in midi if m != root_note]
        want = types.by_name[type_name]
        by_voicing = recognise_voicing(types, intervals)
        by_midi = recognise_midi(types, midi)
        if by_voicing and by_voicing[0] == root and by_voicing[1]["pcs"] == want["pcs"] and \
                by_midi and by_midi[0] == root and by_midi[1]["pcs"] == want["pcs"]:
            return {"intervals": intervals, "chord": NOTE_NAMES[root] + " " + by_voicing[1]["name"]}
    fail("%s in key %d is not recognised as %s" % (symbol, key_root, type_name))


def single_note_entry(key_root, symbol, minor):
    degree, _, _ = parse_symbol(symbol, minor)
    pc = (key_root + degree) % 12
    return {"intervals": [36 + pc - 60], "chord": ""}


# ---------------------------------------------------------------------------------------------------------
# Styles of music: idiomatic progressions and how they are voiced

MAJOR_KEYS = [0, 2, 4, 5, 7, 9, 10, 3]
MINOR_KEYS = [9, 4, 2, 7, 0, 5, 11, 6]

FAMILIES = {
    "baroque": {
        "voicing": ["satb"], "major": 0.6,
        "major_templates": ["I IV V I", "I V vi iii IV I IV V", "I vi ii V I", "I IV viio iii vi ii V I",
                            "I V/3 vi iii/3 IV I/3 ii V", "I ii/3 V I", "I IV I/5 V7 I", "I V vi IV ii V7 I"],
        "minor_templates": ["i iv V i", "i VI iio V", "i iv VII III VI iio V i", "i V/3 i/5 iv/3 V",
                            "i iv/3 V7 i", "i VII VI V"],
    },
    "classical": {
        "voicing": ["piano", "satb"], "major": 0.7,
        "major_templates": ["I IV I/5 V7 I", "I vi IV V", "I ii V7 I", "I V7 I IV V7 I", "I IV ii V I",
                            "I V/3 I IV V7 I"],
        "minor_templates": ["i iv V7 i", "i VI iv V", "i iio V7 i", "i V7 i iv V"],
    },
    "romantic": {
        "voicing": ["piano", "open"], "major": 0.5,
        "major_templates": ["I vi IV iv I", "I III7 vi IV", "I bVI IV V7", "I V/3 vi iii IV I ii7 V7",
                            "I iv6 I V7", "I ii7 V7 vi"],
        "minor_templates": ["i VI iv V7", "i iv7 VII7 IIImaj7", "i VI III VII iv V7", "i bII6 V7 i"],
    },
    "impressionist": {
        "voicing": ["open", "pad"], "major": 0.7,
        "major_templates": ["Imaj7 IImaj7 Imaj7 IImaj7", "Imaj9 bVIImaj9 IVmaj9 Imaj9", "Imaj7 iii7 IVmaj7 bVImaj7",
                            "I6 IV6 bVII6 I6", "Imaj9 II7 IVmaj7 iv6"],
        "minor_templates": ["i9 IV9 i9 IV9", "i7 bVIImaj7 bVImaj7 IV7"],
    },
    "ambient": {
        "voicing": ["pad", "open"], "major": 0.5,
        "major_templates": ["Iadd9 IVmaj7 vi7 IVadd9", "Imaj9 IVmaj9", "Isus2 IVadd9 vi7 Vsus4", "Imaj7 iii7 vi7 IVmaj7"],
        "minor_templates": ["iadd9 VImaj7 IIImaj7 VIIadd9", "i9 iv9", "iadd9 VIImaj7 VImaj7 VIIsus2", "i7 VImaj9"],
    },
    "film": {
        "voicing": ["open", "pad"], "major": 0.4,
        "major_templates": ["I bVI IV I", "I III IV iv", "I V vi IV", "I bVII IV I", "I iii IV iv"],
        "minor_templates": ["i VI III VII", "i VI VII i", "i iv VI V", "i bII VII i", "i III VII IV"],
    },
    "game": {
        "voicing": ["close", "high"], "major": 0.6,
        "major_templates": ["I V vi IV", "I bVI bVII I", "I IV V I", "IV V iii vi", "I bIII IV I"],
        "minor_templates": ["i VI VII i", "i iv VII III", "i VI III VII", "i bII i VII"],
    },
    "lofi": {
        "voicing": ["jazz", "piano"], "major": 0.6,
        "major_templates": ["IVmaj7 iii7 ii7 Imaj7", "ii9 V13 Imaj9 vi9", "Imaj7 vi9 ii9 V7", "IVmaj9 V9 iii7 vi9",
                            "Imaj9 IVmaj9 iii7 VI7"],
        "minor_templates": ["i9 iv9 VIImaj7 IIImaj7", "ii7 V7 i9 VImaj7", "i7 iv7 VImaj7 V7#9"],
    },
    "jazz": {
        "voicing": ["jazz"], "major": 0.7,
        "major_templates": ["ii7 V7 Imaj7 VI7", "Imaj7 vi7 ii7 V7", "iii7 VI7 ii7 V7", "ii9 V13 Imaj9 Imaj9",
                            "Imaj7 I7 IVmaj7 iv7 iii7 VI7 ii7 V7", "ii7 V7b9 Imaj7 Imaj7", "Imaj7 bIII7 bVImaj7 bII7"],
        "minor_templates": ["iim7b5 V7b9 i7 i7", "i7 iv7 bVII7 bIIImaj7", "iim7b5 V7 i6 i6", "i7 VI7 iim7b5 V7"],
    },
    "bossa": {
        "voicing": ["jazz"], "major": 0.7,
        "major_templates": ["Imaj7 II7 ii7 V7", "Imaj9 bII7 ii9 V7", "ii7 V9 Imaj7 VI7b9", "Imaj7 vi7 ii7 V7"],
        "minor_templates": ["i7 iv7 iim7b5 V7b9", "i6 iim7b5 V7 i6"],
    },
    "latin": {
        "voicing": ["piano"], "major": 0.4,
        "major_templates": ["I IV V7 IV", "I V7 V7 I", "ii7 V7 I I"],
        "minor_templates": ["i iv V7 i", "i VII VI V7", "i iv VII III", "iv V7 i i"],
    },
    "tango": {
        "voicing": ["piano"], "major": 0.2,
        "major_templates": ["I V7 V7 I"],
        "minor_templates": ["i V7 V7 i", "i iv V7 i", "i VII VI V7", "iv i V7 i"],
    },
    "flamenco": {
        "voicing": ["guitar"], "major": 0.0,
        "major_templates": [],
        "minor_templates": ["i VII VI V", "iv III bII I", "i VII VI V7", "VI V VI V"],
    },
    "blues": {
        "voicing": ["piano", "guitar"], "major": 0.85,
        "major_templates": ["I7 IV7 I7 I7 IV7 IV7 I7 I7 V7 IV7 I7 V7", "I7 IV7 I7 V7", "I7 I7 IV7 IV7 I7 V7",
                            "I7 IV7 I7 I7 V7 IV7 I7 I7", "I9 IV9 I9 V9"],
        "minor_templates": ["i7 iv7 i7 i7 iv7 iv7 i7 i7 bVI7 V7 i7 V7", "i7 iv7 bVI7 V7"],
    },
    "jazzblues": {
        "voicing": ["jazz"], "major": 1.0,
        "major_templates": ["I7 IV7 I7 v7 I7 IV7 #IVo7 I7 VI7 ii7 V7 I7", "I13 IV9 I13 V9", "ii7 V7 I7 VI7"],
        "minor_templates": [],
    },
    "soul": {
        "voicing": ["piano"], "major": 0.7,
        "major_templates": ["I IV I IV", "Imaj7 ii7 iii7 IVmaj7", "I vi ii V", "I iii IV V", "I7 IV7 I7 IV7"],
        "minor_templates": ["i7 iv7 i7 iv7", "i7 IV7 i7 IV7"],
    },
    "neosoul": {
        "voicing": ["jazz"], "major": 0.6,
        "major_templates": ["Imaj9 iii7 vi9 ii9", "IVmaj9 iii7 ii9 Imaj9", "ii9 V13 iii7 vi9", "Imaj9 IVmaj9 iii7 VI7#9"],
        "minor_templates": ["i9 iv9 bVIImaj7 bIIImaj7", "i9 bVImaj9 iv9 V7#9", "ii7 V7 i9 iv9"],
    },
    "rnb": {
        "voicing": ["piano", "jazz"], "major": 0.5,
        "major_templates": ["Imaj7 vi7 ii7 V7", "IVmaj7 V7 iii7 vi7", "Imaj9 IVmaj9 ii9 V9sus4"],
        "minor_templates": ["i9 iv9 bVIImaj7 bVImaj7", "i7 VImaj7 iv7 V7", "vi7 ii7 V7 Imaj7"],
    },
    "funk": {
        "voicing": ["guitar", "jazz"], "major": 0.5,
        "major_templates": ["I9 IV9 I9 IV9", "I7#9 IV9 I7#9 V9", "I7 bVII7 IV7 I7", "I9 I9 IV9 V9"],
        "minor_templates": ["i7 IV9 i7 IV9", "i9 iv9 i9 bVII9", "i7 bVII7 i7 IV7"],
    },
    "disco": {
        "voicing": ["piano", "close"], "major": 0.5,
        "major_templates": ["Imaj7 ii7 iii7 ii7", "IVmaj7 iii7 ii7 Imaj7", "ii7 V7 Imaj7 vi7"],
        "minor_templates": ["i7 iv7 bVII7 bIIImaj7", "i9 iv9 v7 i9", "vi7 ii7 V7 Imaj7"],
    },
    "gospel": {
        "voicing": ["piano"], "major": 0.9,
        "major_templates": ["I I7 IV iv I V7 I", "I iii7 vi7 ii7 V7 I", "I IV I/3 V/5 I",
                            "Imaj9 VI7 ii9 V13", "IV iv6 I6 VI7 ii7 V7 I"],
        "minor_templates": ["i iv7 bVII7 bIIImaj7"],
    },
    "house": {
        "voicing": ["close", "piano"], "major": 0.3,
        "major_templates": ["IVmaj7 V7 iii7 vi7", "Imaj9 vi9", "ii9 Imaj9 ii9 V9sus4"],
        "minor_templates": ["i7 iv7", "i7 bVII7 bVImaj7 bVII7", "i9 iv9 i9 bVImaj7", "i7 bIIImaj7 bVImaj7 bVII7"],
    },
    "techno": {
        "voicing": ["close", "pad"], "major": 0.1,
        "major_templates": ["I bVII I bVII"],
        "minor_templates": ["i7 bVII i7 bVI", "i iv i bVI", "i7 i7 bVII bVII", "i bII i bVII"],
    },
    "trance": {
        "voicing": ["pad", "close"], "major": 0.2,
        "major_templates": ["I V vi IV"],
        "minor_templates": ["i VI III VII", "i VI VII v", "i iv VI VII", "VI VII i i", "i VII VI VII"],
    },
    "dnb": {
        "voicing": ["pad", "close"], "major": 0.2,
        "major_templates": ["Imaj7 IVmaj7"],
        "minor_templates": ["i9 bVImaj7 iv9 bVII", "i7 bVII7 bVImaj7 V7", "iadd9 bVImaj7 bIIImaj7 bVII"],
    },
    "futurebass": {
        "voicing": ["open", "pad"], "major": 0.7,
        "major_templates": ["IVmaj9 V7sus4 iii7 vi9", "IVmaj7 V iii7 vi7"],
        "minor_templates": ["VImaj9 VII7sus4 v7 i9"],
    },
    "synthwave": {
        "voicing": ["close", "pad"], "major": 0.3,
        "major_templates": ["I V vi IV", "IV V I vi"],
        "minor_templates": ["i VI III VII", "i VI VII VII", "i iv VI V", "VI VII i i"],
    },
    "synthpop": {
        "voicing": ["close"], "major": 0.6,
        "major_templates": ["I V vi IV", "vi IV I V", "I iii IV V", "IV I V vi"],
        "minor_templates": ["i VI III VII", "i VII VI VII"],
    },
    "hiphop": {
        "voicing": ["piano", "jazz"], "major": 0.3,
        "major_templates": ["Imaj7 vi7 ii7 V7", "IVmaj7 iii7"],
        "minor_templates": ["i7 iv7 i7 v7", "i bVI bIII bVII", "i7 bVImaj7", "i9 iv9 bVII9 bIIImaj7", "i7 i7 iv7 V7b9"],
    },
    "trap": {
        "voicing": ["pad", "close"], "major": 0.1,
        "major_templates": ["I bVI I bVI"],
        "minor_templates": ["i bVI i v", "i iv bVI V", "i bII i bVII", "i VI iv V"],
    },
    "pop": {
        "voicing": ["piano", "close"], "major": 0.8,
        "major_templates": ["I V vi IV", "vi IV I V", "I vi IV V", "IV I V vi", "I IV vi V", "I V IV V",
                            "I iii vi IV", "Iadd9 V vi7 IVmaj7"],
        "minor_templates": ["i VI III VII", "i iv VI V"],
    },
    "ballad": {
        "voicing": ["piano", "open"], "major": 0.8,
        "major_templates": ["I V/3 vi I/5 IV I/3 ii V", "I iii vi IV", "I IV vi V", "I vi ii V", "IV V iii vi ii V I"],
        "minor_templates": ["i VI III VII", "i iv VII III"],
    },
    "rock": {
        "voicing": ["guitar", "power"], "major": 0.7,
        "major_templates": ["I bVII IV I", "I IV V IV", "I V IV I", "I bIII IV I", "I IV I V", "I bVII bVI bVII"],
        "minor_templates": ["i bVII bVI bVII", "i bIII bVII IV", "i iv bVII i"],
    },
    "powerrock": {
        "voicing": ["power"], "major": 0.4,
        "major_templates": ["I5 bVII5 IV5 I5", "I5 IV5 V5 IV5", "I5 bIII5 IV5 I5", "I5 V5 bVII5 IV5"],
        "minor_templates": ["I5 bVI5 bVII5 I5", "I5 bIII5 bVII5 IV5", "I5 bII5 I5 bVII5"],
    },
    "metal": {
        "voicing": ["power"], "major": 0.0,
        "major_templates": [],
        "minor_templates": ["I5 bVI5 bVII5 I5", "I5 bII5 I5 bII5", "I5 bIII5 bII5 I5", "I5 bVI5 bIII5 bVII5",
                            "I5 #IV5 V5 I5", "I5 bVII5 bVI5 V5"],
    },
    "punk": {
        "voicing": ["power"], "major": 0.8,
        "major_templates": ["I5 IV5 V5 IV5", "I5 bVII5 IV5 V5", "I5 IV5 I5 V5"],
        "minor_templates": ["I5 bVI5 bVII5 I5"],
    },
    "grunge": {
        "voicing": ["power", "guitar"], "major": 0.3,
        "major_templates": ["I bIII IV bVI"],
        "minor_templates": ["i bIII iv bVI", "i bVII bIII IV", "i bII bIII iv", "i5 bVI5 bIII5 bVII5"],
    },
    "postrock": {
        "voicing": ["open", "guitar"], "major": 0.6,
        "major_templates": ["Iadd9 IVmaj7 vi7 V", "Imaj7 IVmaj7 Imaj7 IVmaj7", "vi IV I V", "Isus2 vi7 IVmaj7 V"],
        "minor_templates": ["iadd9 VImaj7 IIImaj7 VII", "i VI III VII"],
    },
    "indierock": {
        "voicing": ["guitar"], "major": 0.6,
        "major_templates": ["I iii IV iv", "I IV vi V", "vi IV I V", "I V/3 vi IV", "Imaj7 IVmaj7 vi7 V"],
        "minor_templates": ["i bVII bVI bVII", "i iv bVII bIII"],
    },
    "folk": {
        "voicing": ["guitar"], "major": 0.8,
        "major_templates": ["I IV I V", "I V vi IV", "I IV V I", "vi IV I V", "I V IV I", "I ii IV I"],
        "minor_templates": ["i bVII i bVII", "i bVII bVI bVII", "i iv i V"],
    },
    "country": {
        "voicing": ["guitar", "piano"], "major": 1.0,
        "major_templates": ["I IV I V7", "I IV V7 I", "I I7 IV I V7 I", "I V vi IV", "I II7 V7 I", "I vi IV V"],
        "minor_templates": [],
    },
    "celtic": {
        "voicing": ["guitar", "open"], "major": 0.5,
        "major_templates": ["I bVII I bVII", "I IV I V", "I V vi IV", "I bVII IV I"],
        "minor_templates": ["i bVII i bVII", "i bVII bVI bVII", "i bIII bVII i", "i iv bVII i"],
    },
    "reggae": {
        "voicing": ["close", "guitar"], "major": 0.6,
        "major_templates": ["I IV I V", "I V vi IV", "I IV V IV", "ii7 V7 ii7 V7"],
        "minor_templates": ["i7 iv7", "i bVII i bVII", "i iv bVII i"],
    },
    "afro": {
        "voicing": ["guitar", "close"], "major": 0.7,
        "major_templates": ["I IV V IV", "I IV I V", "ii7 V7 I I", "I vi ii V"],
        "minor_templates": ["i7 iv7", "i bVII i iv"],
    },
    "ska": {
        "voicing": ["close"], "major": 0.8,
        "major_templates": ["I vi IV V", "I IV V IV", "I V vi IV", "I IV I V7"],
        "minor_templates": ["i iv bVII bIII"],
    },
    "calypso": {
        "voicing": ["close", "piano"], "major": 1.0,
        "major_templates": ["I IV V7 I", "I V7 V7 I", "I IV I V7", "I vi ii V7"],
        "minor_templates": [],
    },
    "waltz": {
        "voicing": ["piano"], "major": 0.7,
        "major_templates": ["I V7 V7 I", "I IV V7 I", "I vi ii V7", "I I7 IV iv I V7 I"],
        "minor_templates": ["i V7 V7 i", "i iv V7 i"],
    },
    "theatre": {
        "voicing": ["piano", "open"], "major": 0.8,
        "major_templates": ["I vi ii V7", "Imaj7 VI7 ii7 V7", "I I+ I6 I7 IV iv I V7", "I iii IV V7"],
        "minor_templates": ["i iv V7 i", "i VI iio V7"],
    },
    "minimal": {
        "voicing": ["open", "piano"], "major": 0.5,
        "major_templates": ["I V vi iii", "Iadd9 Vsus4 vi7 IVmaj7", "I IV I IV", "vi IV I V"],
        "minor_templates": ["i VI III VII", "i iv i VI", "iadd9 VImaj7"],
    },
    "dreampop": {
        "voicing": ["open", "pad"], "major": 0.7,
        "major_templates": ["Imaj7 IVmaj7", "Imaj7 iii7 IVmaj7 iv6", "Iadd9 vi7 IVmaj7 Vsus4", "I bVImaj7 IVmaj7 I"],
        "minor_templates": ["iadd9 VImaj7", "i7 VImaj7 IIImaj7 VII"],
    },
    "hymn": {
        "voicing": ["satb"], "major": 0.85,
        "major_templates": ["I IV I V", "I V vi IV I V I", "I IV I/3 ii V I", "I vi IV V I", "IV I V/3 vi IV I V I"],
        "minor_templates": ["i iv V i", "i VI iv V i"],
    },
}

# 63 genres, each with its family; the first one is the first set of the table
GENRES = [
    ("Baroque", "baroque"), ("Classical", "classical"), ("Romantic", "romantic"), ("Impressionist", "impressionist"),
    ("Minimalist", "minimal"), ("Choral", "hymn"), ("Hymns", "hymn"), ("Film Score", "film"),
    ("Cinematic", "film"), ("Epic Trailer", "film"), ("Video Game", "game"), ("Chiptune", "game"),
    ("Ambient", "ambient"), ("Chillout", "ambient"), ("Lo-Fi", "lofi"), ("Jazz", "jazz"), ("Bebop", "jazz"),
    ("Cool Jazz", "jazz"), ("Jazz Ballad", "jazz"), ("Jazz Blues", "jazzblues"), ("Bossa Nova", "bossa"),
    ("Samba", "bossa"), ("Salsa", "latin"), ("Cumbia", "latin"), ("Tango", "tango"), ("Flamenco", "flamenco"),
    ("Blues", "blues"), ("Delta Blues", "blues"), ("Soul", "soul"), ("Neo Soul", "neosoul"), ("R&B", "rnb"),
    ("Funk", "funk"), ("Disco", "disco"), ("Gospel", "gospel"), ("House", "house"), ("Deep House", "house"),
    ("Techno", "techno"), ("Trance", "trance"), ("Drum and Bass", "dnb"), ("Future Bass", "futurebass"),
    ("Synthwave", "synthwave"), ("Synth Pop", "synthpop"), ("Hip Hop", "hiphop"), ("Trap", "trap"),
    ("Pop", "pop"), ("Indie Pop", "pop"), ("Dream Pop", "dreampop"), ("Pop Ballad", "ballad"), ("Rock", "rock"),
    ("Hard Rock", "powerrock"), ("Punk", "punk"), ("Grunge", "grunge"), ("Metal", "metal"),
    ("Post Rock", "postrock"), ("Indie Rock", "indierock"), ("Folk", "folk"), ("Country", "country"),
    ("Bluegrass", "country"), ("Celtic", "celtic"), ("Reggae", "reggae"), ("Afrobeat", "afro"), ("Ska", "ska"),
    ("Waltz", "waltz"),
]

# How the genre folders share the 594 genre sets (the rest of the 707 are the common progressions)
GENRE_SET_TOTAL = 594

MOODS = [
    "Aggressive", "Bittersweet", "Bright", "Brooding", "Calm", "Cheerful", "Dark", "Dreamy", "Eerie",
    "Energetic", "Epic", "Exotic", "Funky", "Gentle", "Groovy", "Happy", "Haunting", "Heroic", "Hopeful",
    "Intense", "Lighthearted", "Majestic", "Melancholic", "Mellow", "Mysterious", "Nostalgic", "Peaceful",
    "Playful", "Reflective", "Relaxed", "Romantic", "Sad", "Sentimental", "Serene", "Smooth", "Somber",
    "Soulful", "Tender", "Tense", "Triumphant", "Uplifting", "Warm", "Yearning",
]

FAMILY_MOODS = {
    "baroque": ["Majestic", "Reflective", "Serene", "Triumphant", "Gentle"],
    "classical": ["Gentle", "Lighthearted", "Majestic", "Reflective", "Romantic"],
    "romantic": ["Romantic", "Yearning", "Bittersweet", "Melancholic", "Tender"],
    "impressionist": ["Dreamy", "Mysterious", "Serene", "Reflective"],
    "ambient": ["Calm", "Dreamy", "Serene", "Peaceful", "Mellow"],
    "film": ["Epic", "Heroic", "Intense", "Mysterious", "Majestic", "Tense"],
    "game": ["Playful", "Heroic", "Cheerful", "Energetic", "Nostalgic"],
    "lofi": ["Mellow", "Relaxed", "Nostalgic", "Calm", "Smooth"],
    "jazz": ["Smooth", "Mellow", "Relaxed", "Warm", "Romantic"],
    "jazzblues": ["Groovy", "Smooth", "Soulful", "Warm"],
    "bossa": ["Relaxed", "Smooth", "Warm", "Romantic", "Lighthearted"],
    "latin": ["Energetic", "Exotic", "Playful", "Warm"],
    "tango": ["Intense", "Romantic", "Dark", "Exotic"],
    "flamenco": ["Intense", "Exotic", "Dark", "Aggressive"],
    "blues": ["Soulful", "Sad", "Groovy", "Warm"],
    "soul": ["Soulful", "Warm", "Groovy", "Romantic"],
    "neosoul": ["Smooth", "Soulful", "Mellow", "Warm", "Dreamy"],
    "rnb": ["Smooth", "Romantic", "Soulful", "Mellow"],
    "funk": ["Funky", "Groovy", "Energetic", "Playful"],
    "disco": ["Groovy", "Happy", "Energetic", "Funky"],
    "gospel": ["Uplifting", "Soulful", "Hopeful", "Triumphant", "Warm"],
    "house": ["Groovy", "Energetic", "Uplifting", "Smooth"],
    "techno": ["Dark", "Intense", "Energetic", "Eerie"],
    "trance": ["Uplifting", "Epic", "Energetic", "Hopeful", "Yearning"],
    "dnb": ["Energetic", "Intense", "Dark", "Dreamy"],
    "futurebass": ["Uplifting", "Bright", "Happy", "Dreamy"],
    "synthwave": ["Nostalgic", "Dreamy", "Dark", "Energetic"],
    "synthpop": ["Bright", "Happy", "Nostalgic", "Energetic"],
    "hiphop": ["Groovy", "Dark", "Mellow", "Nostalgic"],
    "trap": ["Dark", "Aggressive", "Eerie", "Intense"],
    "pop": ["Happy", "Bright", "Uplifting", "Cheerful", "Hopeful"],
    "ballad": ["Tender", "Romantic", "Sentimental", "Bittersweet", "Hopeful"],
    "rock": ["Energetic", "Aggressive", "Triumphant", "Intense"],
    "powerrock": ["Aggressive", "Energetic", "Intense", "Heroic"],
    "metal": ["Aggressive", "Dark", "Intense", "Brooding"],
    "punk": ["Aggressive", "Energetic", "Playful"],
    "grunge": ["Brooding", "Dark", "Melancholic", "Aggressive", "Somber"],
    "postrock": ["Epic", "Yearning", "Reflective", "Hopeful"],
    "indierock": ["Bittersweet", "Nostalgic", "Energetic", "Yearning"],
    "folk": ["Warm", "Gentle", "Nostalgic", "Lighthearted"],
    "country": ["Warm", "Lighthearted", "Nostalgic", "Cheerful"],
    "celtic": ["Majestic", "Nostalgic", "Mysterious", "Lighthearted"],
    "reggae": ["Relaxed", "Lighthearted", "Warm", "Groovy"],
    "afro": ["Groovy", "Energetic", "Happy", "Warm"],
    "ska": ["Playful", "Energetic", "Cheerful", "Happy"],
    "calypso": ["Happy", "Lighthearted", "Playful", "Warm"],
    "waltz": ["Gentle", "Romantic", "Nostalgic", "Lighthearted"],
    "theatre": ["Playful", "Triumphant", "Romantic", "Cheerful"],
    "minimal": ["Reflective", "Calm", "Haunting", "Serene", "Somber"],
    "dreampop": ["Dreamy", "Haunting", "Yearning", "Mellow"],
    "hymn": ["Peaceful", "Hopeful", "Majestic", "Reflective", "Serene"],
    "uncommon": ["Mysterious", "Haunting", "Somber", "Eerie", "Brooding"],
}

# The 16 common progressions, each realised in several flavours; the texts name the folders
COMMON_PROGRESSIONS = [
    ("I-IV-I-V", "I IV I V"), ("I-ii-iii-IV-V", "I ii iii IV V"), ("I-iii7-vi-IV", "I iii7 vi IV"),
    ("I-IV-ii-V", "I IV ii V"), ("I-IV-V-I", "I IV V I"), ("I-IV-V-IV", "I IV V IV"),
    ("I-IV-vi-V", "I IV vi V"), ("i-V-i-iv", "i V i iv"), ("I-V-vi-IV", "I V vi IV"),
    ("i-VI-III-VII", "i bVI bIII bVII"), ("I-vi-IV-V", "I vi IV V"), ("I-VII-I", "I bVII I"),
    ("ii-V-I-vi", "ii V I vi"), ("ii7-V7-I7", "ii7 V7 I7"), ("vi-IV-I-V", "vi IV I V"),
    ("vi-V-IV-V", "vi V IV V"),
]

# flavour name -> (voicing style, how chords are coloured)
FLAVOURS = [
    ("Coloured", "piano", "colour"), ("Plain", "close", "plain"), ("Open", "open", "plain"),
    ("Spread", "pad", "colour"), ("Warm", "jazz", "colour"), ("Bold", "guitar", "plain"),
    ("Soft", "high", "colour"), ("Rich", "open", "colour"),
]

UNCOMMON_PROGRESSIONS = [
    ("I-VI-ii-V", "I VI ii V"), ("I-III-IV-iv", "I III IV iv"), ("I-II-IV-I", "I II IV I"),
    ("i-II-i-VII", "i bII i bVII"), ("I-iv-I-V", "I iv I V"),
]


def colour_symbol(symbol):
    """Adds the usual seventh or ninth to a plain triad symbol of a progression."""
    degree, type_name, bass = parse_symbol(symbol)
    if bass:
        return symbol
    head = symbol.rstrip("0123456789")
    if type_name == "maj":
        return head + ("maj7" if degree in (0, 5, 8, 3) else ("7" if degree == 7 else "add9"))
    if type_name == "min":
        return head + ("9" if degree in (2, 9) else "7")
    return symbol


# Invented names for the artist and community folders, made from syllables
SYLLABLES_A = ["Vel", "Or", "Tam", "Kes", "Lun", "Mir", "Sav", "Ul", "Zen", "Bra", "Cor", "Dal", "Fen", "Gal",
               "Hol", "Ith", "Jor", "Kal", "Lor", "Mav", "Nor", "Pel", "Quin", "Ros", "Sil", "Tor", "Ves", "Wyl"]
SYLLABLES_B = ["a", "e", "i", "o", "u", "ae", "io", "ea"]
SYLLABLES_C = ["ra", "nn", "lis", "mor", "vane", "th", "sk", "del", "rin", "bo", "nix", "dra", "lo", "mé"]

ARTIST_FAMILIES = ["pop", "rnb", "neosoul", "jazz", "lofi", "house", "trance", "rock", "indierock", "folk",
                   "country", "soul", "funk", "gospel", "film", "ambient", "hiphop", "synthwave", "ballad",
                   "dreampop", "bossa", "blues", "postrock", "metal", "trap", "disco", "classical", "romantic",
                   "reggae", "game", "celtic", "futurebass", "minimal", "dnb", "punk", "afro"]
COMMUNITY_FAMILIES = ["pop", "lofi", "jazz", "rock", "ambient", "neosoul", "house", "folk"]


def invented_names(count, kind):
    rng = rng_for("names", kind)
    names = []
    while len(names) < count:
        word = rng.choice(SYLLABLES_A) + rng.choice(SYLLABLES_B) + rng.choice(SYLLABLES_C)
        word = word.replace("é", "e")
        if kind == "community":
            word = word.lower() + rng.choice(["_keys", "_beats", "_chords", "_loops", "_tones", "_waves"])
        if word not in names and len(word) >= 5:
            names.append(word)
    return names


# ---------------------------------------------------------------------------------------------------------
# The chord-set table

def progression_from_family(family, rng, length, minor=None):
    style = FAMILIES[family]
    if minor is None:
        minor = rng.random() >= style["major"] if style["minor_templates"] else False
        if not style["major_templates"]:
            minor = True
    templates = style["minor_templates"] if minor else style["major_templates"]
    symbols = []
    while len(symbols) < length:
        symbols += rng.choice(templates).split()
    symbols = symbols[:length]
    keys = MINOR_KEYS if minor else MAJOR_KEYS
    return rng.choice(keys), symbols, minor


def make_chords(types, key, symbols, style, minor, single_note_at=None):
    voicer = Voicer(types, style)
    chords = []
    for i, s in enumerate(symbols):
        chords.append(chord_entry(types, key, s, voicer, minor))
        if single_note_at is not None and i == single_note_at:
            chords.append(single_note_entry(key, symbols[(i + 1) % len(symbols)], minor))
    return chords


def pick_length(rng, family):
    if family in ("blues", "jazzblues"):
        return rng.choice([4, 8, 12])
    return rng.choice([4, 4, 6, 8, 8, 8, 10, 12])


def voicing_sets(types):
    """The 14 Voicings palettes: the seven diatonic chords of C major, each palette voiced its own way."""
    triads = ["I", "ii", "iii", "IV", "V", "vi", "viio"]
    sevenths = ["Imaj7", "ii7", "iii7", "IVmaj7", "V7", "vi7", "viim7b5"]

    def spell(symbols, layout):
        chords = []
        for s in symbols:
            degree, type_name, _ = parse_symbol(s)
            t = types.by_name[type_name]
            tones = [(degree + i) for i in t["intervals"]]
            midi = [60 + x for x in layout(degree, tones)]
            intervals = [m - 60 for m in midi]
            if len(set(midi)) != len(midi):
                fail("voicing palette chord %s doubles a note" % s)
            rec = recognise_voicing(types, intervals)
            if not rec or rec[0] != degree % 12 or rec[1]["pcs"] != t["pcs"]:
                fail("voicing palette chord %s is not recognised" % s)
            chords.append({"intervals": intervals, "chord": NOTE_NAMES[degree % 12] + " " + rec[1]["name"]})
        return chords

    def fold(x, lo):
        while x < lo:
            x += 12
        while x >= lo + 12:
            x -= 12
        return x

    layouts = [
        # Voicing 1: the root two octaves down under a close triad that ends on the root
        ("Voicing 1", triads, lambda d, t: [d - 24] + sorted(fold(x, d - 11) for x in t[1:]) + [d]),
        ("Voicing 2", triads, lambda d, t: [d - 12] + sorted(fold(x, 0) for x in t)),
        ("Voicing 3", triads, lambda d, t: [d - 24, d - 12 + (t[2] - t[0])] + sorted(fold(x, 0) for x in t[:2])),
        ("Voicing 4", triads, lambda d, t: [d - 12, d - 12 + (t[2] - t[0]), d + (t[1] - t[0])]),
        ("Voicing 5", triads, lambda d, t: [d - 24, d - 12] + sorted(fold(x, 2) for x in t)),
        ("Voicing 6", sevenths, lambda d, t: [d - 12] + sorted(fold(x, -2) for x in t[1:])),
        ("Voicing 7", sevenths, lambda d, t: [d - 24, d - 12 + (t[3] - t[0]), d + (t[1] - t[0]), d + (t[2] - t[0])]),
        ("6ths and 7ths", ["I6", "ii7", "iii7", "IV6", "V7", "vi7", "viim7b5"],
         lambda d, t: [d - 12] + sorted(fold(x, -3) for x in t[1:])),
        ("7ths Inverted", sevenths, lambda d, t: [d] + sorted(fold(x, d + 1) - 12 for x in t[1:])),
        ("Minor 7th,9ths", ["Imaj7", "ii9", "iii7", "IVmaj7", "V9", "vi9", "viim7b5"],
         lambda d, t: [d - 12] + sorted(fold(x, -2) for x in t[1:])),
        ("Octaves and 3rds", triads, lambda d, t: [d - 24, d - 12, d + (t[1] - t[0]), d + (t[2] - t[0])]),
        ("Octaves and Inverted 3rds", triads, lambda d, t: [d - 24, d - 12, d - 12 + (t[2] - t[0]), d + (t[1] - t[0])]),
        ("Suspended 4th,7th,9ths", ["Isus4", "ii7sus4", "iii7sus4", "IVsus2", "V9sus4", "vi7sus4", "viim7b5"],
         lambda d, t: [d - 12] + sorted(fold(x, -2) for x in t[1:])),
        ("Triads Inverted", triads, lambda d, t: [d] + sorted(fold(x, d + 1) - 12 for x in t[1:]) + [d + 12]),
    ]
    sets = []
    for name, symbols, layout in layouts:
        sets.append({
            "name": name, "type": "voicing", "category": "Default", "source": "Built-in", "folder": "Voicings",
            "subfolder": "", "voicings": spell(symbols, layout), "uuid": stable_uuid("Voicings", name),
        })
    return sets


def genre_sets(types):
    rng = rng_for("genre counts")
    counts = [9] * len(GENRES)
    extra = GENRE_SET_TOTAL - sum(counts)
    for i in rng.sample(range(len(GENRES)), extra):
        counts[i] += 1
    counts[0] = max(counts[0], 9)
    sets = []
    for (genre, family), count in zip(GENRES, counts):
        for n in range(1, count + 1):
            r = rng_for("song", genre, str(n))
            length = 10 if (genre, n) == ("Baroque", 1) else pick_length(r, family)
            if (genre, n) == ("Baroque", 1):
                key, symbols, minor = 0, "I V vi iii IV I IV ii V7 I".split(), False
            else:
                key, symbols, minor = progression_from_family(family, r, length)
            style = r.choice(FAMILIES[family]["voicing"])
            sets.append({
                "name": "%s %d" % (genre, n), "type": "song", "category": "Default", "source": "Built-in",
                "folder": "Song Sets", "subfolder": genre, "family": family, "key": key, "symbols": symbols,
                "style": style, "minor": minor,
            })
    return sets


def common_progression_sets(types):
    sets = []
    for p, (name, symbols) in enumerate(COMMON_PROGRESSIONS):
        count = 8 if p == 0 else 7
        flavour_counts = {}
        for i in range(count):
            flavour, style, colour = FLAVOURS[i % len(FLAVOURS)]
            flavour_counts[flavour] = flavour_counts.get(flavour, 0) + 1
            r = rng_for("common", name, str(i))
            minor = symbols.split()[0][0] == "i" and symbols.split()[0][:2] != "ii"
            key = r.choice(MINOR_KEYS if minor else MAJOR_KEYS)
            chosen = symbols.split()
            if colour == "colour":
                chosen = [colour_symbol(s) for s in chosen]
            sets.append({
                "name": "%s %d (%s)" % (flavour, flavour_counts[flavour], name), "type": "song",
                "category": "Default", "source": "Built-in", "folder": "Song Sets",
                "subfolder": "Common Progressions", "family": "pop", "key": key, "symbols": chosen,
                "style": style, "minor": minor,
            })
    return sets


def artist_sets(types, group, kind, families, names, total):
    rng = rng_for("artist counts", group)
    counts = [total // len(names)] * len(names)
    for i in rng.sample(range(len(names)), total - sum(counts)):
        counts[i] += 1
    sets = []
    for name, family, count in zip(names, families, counts):
        for n in range(1, count + 1):
            r = rng_for(group, name, str(n))
            key, symbols, minor = progression_from_family(family, r, pick_length(r, family))
            sets.append({
                "name": "%s %d" % (name, n), "type": kind,
                "category": "Artist" if kind == "artist" else "Default",
                "source": "Artist Series" if kind == "artist" else "Community", "folder": group,
                "subfolder": name, "family": family, "key": key, "symbols": symbols,
                "style": r.choice(FAMILIES[family]["voicing"]), "minor": minor,
            })
    return sets


def uncommon_sets(types):
    sets = []
    for name, symbols in UNCOMMON_PROGRESSIONS:
        for i, (flavour, style, colour) in enumerate(FLAVOURS[:4]):
            r = rng_for("uncommon", name, flavour)
            minor = symbols.split()[0] == "i"
            chosen = symbols.split()
            if colour == "colour":
                chosen = [colour_symbol(s) for s in chosen]
            sets.append({
                "name": "%s %s" % (name, flavour), "category": "Default", "source": "Built-in",
                "folder": "Uncommon", "subfolder": name, "family": "uncommon",
                "key": r.choice(MINOR_KEYS if minor else MAJOR_KEYS), "symbols": chosen, "style": style,
                "minor": minor,
            })
    return sets


def realise(types, plans, single_note_sets):
    out = []
    for plan in plans:
        key = (plan["folder"], plan["subfolder"], plan["name"])
        single_at = None
        if key in single_note_sets:
            single_at = 1
        chords = make_chords(types, plan["key"], plan["symbols"], plan["style"], plan["minor"], single_at)
        entry = {"name": plan["name"]}
        if plan["folder"] != "Uncommon":
            entry["type"] = plan["type"]
        entry.update({
            "category": plan["category"], "source": plan["source"], "folder": plan["folder"],
            "subfolder": plan["subfolder"], "voicings": chords,
            "uuid": stable_uuid(plan["folder"], plan["subfolder"], plan["name"]),
        })
        out.append(entry)
    return out


def build_chord_sets(types):
    plans_song = genre_sets(types) + common_progression_sets(types)
    # interleave the common progressions after the pop genres, as the table lists folders in groups
    artist_names = invented_names(len(ARTIST_FAMILIES), "artist")
    community_names = invented_names(len(COMMUNITY_FAMILIES), "community")
    plans_artist = artist_sets(types, "Artist Sets", "artist", ARTIST_FAMILIES, artist_names, 298)
    plans_community = artist_sets(types, "Community", "community", COMMUNITY_FAMILIES, community_names, 30)
    plans_uncommon = uncommon_sets(types)

    # 27 single bass notes between chords (walk-ups of the roots-music styles); the loader drops them
    rng = rng_for("single notes")
    walkers = [p for p in plans_song if p["family"] in ("country", "folk", "blues", "gospel") and p["name"] != "Baroque 1"]
    single = {(p["folder"], p["subfolder"], p["name"]) for p in rng.sample(walkers, 27)}

    table = {
        "Voicings": voicing_sets(types),
        "Song Sets": realise(types, plans_song, single),
        "Artist Sets": realise(types, plans_artist, set()),
        "Community": realise(types, plans_community, set()),
        "Uncommon": realise(types, plans_uncommon, set()),
    }
    return table, plans_song + plans_artist + plans_community, artist_names, community_names


# ---------------------------------------------------------------------------------------------------------
# Explore palettes: 16 chords per genre and colour, all on C

EXPLORE_GENRES = [
    ("Ambient", "pad"), ("Blues", "piano"), ("Cinematic", "open"), ("Country", "guitar"), ("EDM", "close"),
    ("Folk", "guitar"), ("Funk", "jazz"), ("Gospel", "piano"), ("Hip Hop", "piano"), ("House", "close"),
    ("Jazz", "jazz"), ("Latin", "piano"), ("Lo-Fi", "jazz"), ("Pop", "piano"), ("R&B", "jazz"),
    ("Rock", "guitar"), ("Soul", "piano"),
]

EXPLORE_PALETTES = {
    "bright": {
        "plain": "I ii iii IV V vi Iadd9 IVadd9 Vsus4 vi7 ii7 IVmaj7 Imaj7 V7 iii7 Isus2",
        "rich": "Imaj7 ii7 iii7 IVmaj7 V7 vi7 Imaj9 ii9 IVmaj9 V9 vi9 I69 IV6 V9sus4 iii7 IVmaj7#11",
        "blues": "I7 IV7 V7 I9 IV9 V9 I13 IV13 ii7 vi7 I6 IV6 bVII7 VI7 II7 V7#9",
        "power": "I IV V vi ii iii bVII Isus4 Vsus4 IVsus2 Iadd9 I5 IV5 V5 bVI bIII",
    },
    "dark": {
        "plain": "i iv v VI III VII iadd9 iv7 VImaj7 IIImaj7 VII7 i7 v7 iio V bII",
        "rich": "i7 iv7 v7 VImaj7 IIImaj7 VII7 i9 iv9 VImaj9 iim7b5 V7b9 imM7 i6 bIImaj7 IIIadd9 VII7sus4",
        "blues": "i7 iv7 v7 i9 iv9 VI7 V7#9 VII9 i6 iv6 VImaj7 bII7 IIImaj7 VII7 V7 iim7b5",
        "power": "i iv v VI III VII i5 iv5 VI5 VII5 III5 bII iadd9 VIsus2 Vsus4 V",
    },
    "neutral": {
        "plain": "Isus2 IVsus2 Vsus4 ii7 IV bVII I5 Iadd9 vi7 ii IV6 bVIIadd9 Isus4 Vsus2 IVadd9 iii7",
        "rich": "ii7 V7sus4 Imaj9 IV69 bVIImaj7 i9 IV9 v7 bIIImaj7 ii9 V9sus4 vi9 IVmaj9 I69 iii7 bVImaj7",
        "blues": "I7 bVII7 IV7 I7sus4 i7 IV9 V7sus4 bIII7 ii7 V9 I9 bVII9 IV13 I13 v7 bVImaj7",
        "power": "I5 bVII5 IV5 V5 bIII5 bVI5 Isus2 IVsus2 bVIIsus2 Vsus4 I bVII IV v ii7 Iadd9",
    },
}

EXPLORE_KIND = {"Blues": "blues", "Funk": "blues", "Gospel": "rich", "Jazz": "rich", "Lo-Fi": "rich",
                "R&B": "rich", "Soul": "rich", "Hip Hop": "rich", "House": "rich", "Rock": "power",
                "Country": "plain", "Folk": "plain", "Pop": "plain", "EDM": "plain", "Latin": "rich",
                "Ambient": "plain", "Cinematic": "plain"}


def build_explore(types):
    out = []
    for genre, style in EXPLORE_GENRES:
        for colour in ("bright", "dark", "neutral"):
            palette = EXPLORE_PALETTES[colour][EXPLORE_KIND[genre]].split()
            if len(palette) != 16:
                fail("palette %s %s has %d chords" % (genre, colour, len(palette)))
            voicer = Voicer(types, style)
            chords = [chord_entry(types, 0, s, voicer, colour == "dark") for s in palette]
            name = "%s %s" % (genre, colour.capitalize())
            out.append({
                "name": name, "type": colour, "category": genre, "source": genre, "folder": "Explore",
                "subfolder": genre, "voicings": chords, "uuid": stable_uuid("Explore", name),
            })
    out[0]["uuid"] = "6a08de79-aa6c-457d-ba55-066d66442555"
    return {"Explore": out}


# ---------------------------------------------------------------------------------------------------------
# Content tags: one row per chord set of the song, artist and community groups, then the motions

TAG_ROWS = 1969
MOTION_KINDS = ["Arpeggio", "Strum", "Bass", "Melodic", "Rhythm", "Performance", "Passage"]


def build_tags(plans):
    rows = []
    used = set()
    for plan in plans:
        family = plan["family"]
        r = rng_for("moods", plan["folder"], plan["subfolder"], plan["name"])
        pool = FAMILY_MOODS.get(family, FAMILY_MOODS["pop"])
        if plan["subfolder"] == "Common Progressions":
            pool = FAMILY_MOODS["pop"] + FAMILY_MOODS["ballad"]
        words = r.sample(pool, min(len(pool), r.choice([2, 3, 3, 4])))
        used.update(words)
        tag_type = {"Song Sets": "Song Sets", "Artist Sets": "Artist Sets", "Community": "Community Sets"}[plan["folder"]]
        if tag_type == "Song Sets" and r.random() < 0.05:
            tag_type = "Song Set"
        rows.append({"Type": tag_type, "Name": plan["name"], "Category": plan["folder"],
                     "Sub Category": plan["subfolder"], "Feel/Mood": ", ".join(words)})
    # the moods no style uses yet are given to sets whose sound they fit
    missing = [m for m in MOODS if m not in used]
    if missing:
        fail("moods without a set: %s" % missing)
    r = rng_for("motions")
    n = 0
    while len(rows) < TAG_ROWS:
        kind = MOTION_KINDS[n % len(MOTION_KINDS)]
        n += 1
        rows.append({"Type": kind, "Name": "%s %d" % (kind, n // len(MOTION_KINDS) + 1), "Category": "Motions",
                     "Sub Category": r.choice(["Piano", "Guitar", "Synth", "Bass", "Orchestra", "Hybrid"]),
                     "Feel/Mood": ", ".join(r.sample(MOODS, 3))})
    return rows


# ---------------------------------------------------------------------------------------------------------
# Guitar positions

STANDARD_TUNING = [40, 45, 50, 55, 59, 64]

GUITAR_ROWS = [
    ("maj", 6, 1), ("min", 3, 0), ("dim", 3, 0), ("aug", 3, 0), ("sus2", 2, 0), ("sus4", 4, 1), ("maj7", 4, 1),
    ("min7", 4, 1), ("min7(b5)", 3, 0), ("dim7", 3, 0), ("7", 8, 4), ("maj(b5)", 4, 1), ("sus2(b5)", 3, 0),
    ("5", 3, 0), ("7(b5)", 3, 0), ("7(#5)", 3, 0), ("min(no5)", 3, 0), ("maj(no5)", 3, 0), ("min maj7", 3, 0),
    ("min6", 3, 0), ("maj add 13", 4, 0), ("maj7(#5)", 3, 0), ("maj7(b5)", 3, 0), ("maj7(sus2)", 3, 0),
    ("7(sus4)", 3, 0), ("7(sus2)", 3, 0), ("7(sus2 b5)", 3, 0), ("9", 3, 0), ("maj9", 3, 0), ("min9", 3, 0),
    ("6(sus2)", 3, 0), ("maj add 9", 3, 0), ("min7 11", 2, 0), ("min6 11", 3, 0), ("7 b9", 3, 0),
    ("9(sus4)", 3, 0), ("6(sus4)", 3, 0), ("6 9", 2, 0), ("6 #9", 2, 0), ("9(#5)", 2, 0), ("9(b5)", 3, 0),
    ("7 #9", 2, 0), ("11", 4, 0), ("maj13", 3, 0), ("min7 b9", 3, 0), ("min7(b5) b9", 2, 0), ("min maj9", 3, 0),
    ("maj9(#5)", 3, 0), ("maj7 #9", 3, 0), ("dim7 b9", 2, 0), ("min9(b5)", 3, 0), ("min add 9", 5, 2),
    ("7(no3)", 3, 0), ("min6 9", 3, 0), ("9 #11", 3, 0), ("13", 3, 0), ("min11", 4, 0), ("maj11", 4, 0),
    ("min maj11", 4, 0), ("maj b9", 5, 0), ("maj7(sus4)", 3, 0), ("min13", 2, 0), ("maj7 #11", 2, 1),
]

MAJOR_SHAPES = [
    ([0, 2, 2, 1, 0, 0], [1, 3, 4, 2, 1, 1], [-1, 2, 3, 1, -1, -1], [0, 0, 0, 0, 0, 0], 1, True),
    ([3, 2, 0, 0, 0, 3], [2, 1, -1, -1, -1, 4], [2, 1, -1, -1, -1, 4], [-1, -1, 0, 0, 0, -1], 1, False),
    ([-1, 3, 2, 0, 1, 0], [-1, 4, 3, 1, 2, 1], [-1, 3, 2, -1, 1, -1], [-1, -1, -1, 0, 0, 0], 2, True),
    ([-1, 0, 2, 2, 2, 0], [-1, 1, 2, 3, 4, 1], [-1, -1, 1, 2, 3, -1], [-1, 0, 0, 0, 0, 0], 2, True),
    ([-1, -1, 0, 2, 3, 2], [-1, -1, 1, 2, 4, 3], [-1, -1, -1, 1, 3, 2], [-1, -1, -1, -1, -1, -1], 3, True),
    ([-1, -1, 2, 1, 0, 0], [-1, -1, 3, 2, 1, 1], [-1, -1, 2, 1, -1, -1], [-1, -1, -1, -1, 0, 0], 3, True),
]


def assign_fingers(frets, barre_open):
    """Fingers for the fretted strings, lowest fret first; open strings take finger 1 when barred. None when
    the hand cannot play the shape: more notes than fingers, or more than three on one fret, unless one finger
    bars them, which needs every string it crosses to be stopped at that fret or above."""
    fingers = [-1] * 6
    fretted = sorted((f, s) for s, f in enumerate(frets) if f > 0)
    first = 1
    if barre_open:
        opens = [s for s, f in enumerate(frets) if f == 0]
        # the barre stands in for the nut: it covers the open strings up to the top string
        if any(frets[s] < 0 for s in range(opens[0], 6)):
            return None
        for s in opens:
            fingers[s] = 1
        first = 2
    free = 5 - first
    low = fretted[0][0] if fretted else 0
    on_low = [s for f, s in fretted if f == low]
    if len(fretted) <= free and len(on_low) <= 3:
        for i, (f, s) in enumerate(fretted):
            fingers[s] = first + i
        return fingers
    if len(on_low) < 2:
        return None
    lowest, highest = min(on_low), max(on_low)
    if any(frets[s] < low for s in range(lowest, highest + 1)):
        return None
    rest = [(f, s) for f, s in fretted if f != low]
    if len(rest) > free - 1:
        return None
    for s in on_low:
        fingers[s] = first
    for i, (f, s) in enumerate(rest):
        fingers[s] = first + 1 + i
    return fingers


def guitar_required(row):
    pcs = set(row["pcs"])
    optional = set()
    intervals = row["intervals"]
    for pos in row["optional"]:
        optional.add(intervals[pos] % 12)
    if len(pcs) >= 4 and 7 in pcs and row["formula"].count("5") == 1:
        optional.add(7)
    if len(pcs) >= 6:
        if 2 in pcs and ("11" in row["formula"] or "13" in row["formula"]):
            optional.add(2)
        if 5 in pcs and "13" in row["formula"]:
            optional.add(5)
    return pcs, pcs - optional


def guitar_candidates(row):
    pcs, required = guitar_required(row)
    found = {}
    for root in range(12):
        chord_pcs = {(root + p) % 12 for p in pcs}
        need = {(root + p) % 12 for p in required}
        options = []
        for open_note in STANDARD_TUNING:
            opts = [-1] + [f for f in range(0, 5) if (open_note + f) % 12 in chord_pcs]
            options.append(opts)
        for frets in itertools.product(*options):
            played = [s for s in range(6) if frets[s] >= 0]
            if len(played) < (3 if len(pcs) <= 2 else 4):
                continue
            low = played[0]
            if (STANDARD_TUNING[low] + frets[low]) % 12 != root:
                continue
            inner_mutes = [s for s in range(low, 6) if frets[s] < 0]
            if len(inner_mutes) > 1 or (inner_mutes and 0 in frets):
                continue
            sounded = {(STANDARD_TUNING[s] + frets[s]) % 12 for s in played}
            if not need <= sounded:
                continue
            fretted = [frets[s] for s in played if frets[s] > 0]
            if fretted and max(fretted) - min(fretted) > 3:
                continue
            open_fingers = assign_fingers(frets, False)
            if open_fingers is None:
                continue
            has_open = 0 in frets
            barre_fingers = assign_fingers(frets, True) if has_open else open_fingers
            signature = tuple(f - min(frets[s] for s in played) if f >= 0 else -1 for f in frets)
            score = (len(played) * 3 + len(sounded) * 4 - (max(fretted) - min(fretted) if fretted else 0)
                     - len(fretted) - len(inner_mutes) * 2 - (max(fretted) if fretted else 0) * 0.5)
            candidate = {
                "frets": list(frets), "openFingers": open_fingers, "fingers": barre_fingers,
                "tonicString": low + 1, "has_open": has_open, "movable": barre_fingers is not None,
                "score": score, "signature": signature,
            }
            if signature not in found or found[signature]["score"] < score:
                found[signature] = candidate
    return sorted(found.values(), key=lambda c: (-c["score"], c["signature"]))


def barres_for(frets, transposable):
    played = [s for s in range(6) if frets[s] >= 0]
    opens = [s for s in played if frets[s] == 0]
    if not opens:
        return [-1] * 6
    if not transposable:
        return [0 if f == 0 else -1 for f in frets]
    first = opens[0]
    return [0 if s >= first and frets[s] >= 0 else -1 for s in range(6)]


def build_guitar(types):
    entries = []
    total = fixed_total = 0
    for name, count, fixed in GUITAR_ROWS:
        row = types.by_name.get(name)
        if row is None:
            fail("guitar row %r has no chord type" % name)
        positions = []
        if name == "maj":
            for frets, fingers, open_fingers, barres, tonic, transposable in MAJOR_SHAPES:
                positions.append({"frets": frets, "fingers": fingers, "openFingers": open_fingers,
                                  "barres": barres, "tonicString": tonic, "transposable": transposable})
        else:
            cands = guitar_candidates(row)
            fixed_pool = [c for c in cands if c["has_open"] and not c["movable"]] + \
                         [c for c in cands if c["has_open"] and c["movable"]]
            chosen_fixed = []
            for c in fixed_pool:
                if len(chosen_fixed) == fixed:
                    break
                chosen_fixed.append(c)
            movable = [c for c in cands if c["movable"] and c not in chosen_fixed]
            # prefer shapes on different strings, so the positions cover the neck
            chosen = []
            for want_distinct in (True, False):
                for c in movable:
                    if len(chosen) == count - fixed:
                        break
                    if c in chosen:
                        continue
                    if want_distinct and any(o["tonicString"] == c["tonicString"] for o in chosen):
                        continue
                    chosen.append(c)
            if len(chosen) + len(chosen_fixed) != count:
                fail("guitar row %r: only %d shapes" % (name, len(chosen) + len(chosen_fixed)))
            for c, transposable in [(c, True) for c in chosen] + [(c, False) for c in chosen_fixed]:
                positions.append({
                    "frets": c["frets"], "fingers": c["fingers"] if transposable else c["openFingers"],
                    "openFingers": c["openFingers"], "barres": barres_for(c["frets"], transposable),
                    "tonicString": c["tonicString"], "transposable": transposable,
                })
        for i, p in enumerate(positions):
            p["position_uuid"] = stable_uuid("guitar", name, str(i))
            check_shape(row, p)
        total += len(positions)
        fixed_total += sum(1 for p in positions if not p["transposable"])
        entries.append({"suffix": name, "suffix_uuid": row["uuid"], "positions": positions})
    if total != 200 or fixed_total != 12 or len(entries) != 63:
        fail("guitar table: %d entries, %d shapes, %d fixed" % (len(entries), total, fixed_total))
    return entries


def check_shape(row, p):
    frets = p["frets"]
    low = p["tonicString"] - 1
    root = (STANDARD_TUNING[low] + frets[low]) % 12
    chord = {(root + x) % 12 for x in row["pcs"]}
    for s, f in enumerate(frets):
        if f > 4:
            fail("fret above 4 in %s" % row["name"])
        if f >= 0 and (STANDARD_TUNING[s] + f) % 12 not in chord:
            fail("shape %s of %s plays a foreign note" % (frets, row["name"]))
        if f < 0 and (p["fingers"][s] != -1 or p["openFingers"][s] != -1 or p["barres"][s] != -1):
            fail("muted string with a finger in %s" % row["name"])


# ---------------------------------------------------------------------------------------------------------
# Tunings

TUNINGS = [
    (10, "Standard", "Standard", "942e4e08-d172-482f-89f7-44c03267316d", [40, 45, 50, 55, 59, 64]),
    (100, "Open C", "Custom", "46973fba-035b-4055-bdd6-e2beb4685328", [36, 43, 48, 55, 60, 64]),
    (200, "Open D", "Custom", "2d40e8c4-9df5-4f0e-b1c5-ab072d08ab30", [38, 45, 50, 54, 57, 62]),
    (300, "Open D Minor", "Custom", "b041cef4-4c30-4f5c-a3b9-0f3d1a4b1990", [38, 45, 50, 53, 57, 62]),
    (400, "Open G", "Custom", "01a9675b-174c-4986-99a0-e15b6d99b28d", [38, 43, 50, 55, 59, 62]),
    (500, "Open G Minor", "Custom", "a2b609d9-5c10-459e-99a0-34a5e346bd8e", [38, 43, 50, 55, 58, 62]),
    (600, "Open A", "Custom", "69ce199b-8a15-4ac7-86c3-cc7612a640de", [40, 45, 49, 52, 57, 64]),
    (700, "Modal D", "Custom", "e3a01ee8-db4f-4dbb-a24f-46df5da504b4", [38, 45, 50, 55, 57, 62]),
    (800, "Modal G", "Custom", "c7963a3b-aaf6-4c47-8833-5316b6473811", [38, 43, 50, 55, 60, 62]),
    (850, "Drop C", "Custom", "635988e1-879e-49e0-8ee3-602d51ed2e25", [36, 43, 48, 53, 57, 62]),
    (900, "Drop D", "Custom", "a9086a4e-ebae-41a3-8649-c6154b30cbdc", [38, 45, 50, 55, 59, 64]),
    (1000, "Eb", "Baritone", "395c360b-8e66-4d82-8637-a4db4fde54ed", [39, 44, 49, 54, 58, 63]),
    (2000, "D", "Baritone", "ac8e9dcd-d161-4420-872f-0d2776bc0ae1", [38, 43, 48, 53, 57, 62]),
    (3000, "Celtic", "Baritone", "955a3bf9-4703-40e2-b26c-5dc639e0647c", [36, 43, 50, 55, 57, 62]),
    (12000, "Minor Third", "Regular", "22fa20d1-a145-4591-aafa-8fd9f84481e3", [48, 51, 54, 57, 60, 63]),
    (13000, "Major Third", "Regular", "c348fc1e-2398-4246-8b65-9f13b0e5ec5e", [48, 52, 56, 60, 64, 68]),
    (14000, "All Fourths", "Regular", "46b3dac8-d889-4706-9bdc-b93630573525", [40, 45, 50, 55, 60, 65]),
    (15000, "All Fifths", "Regular", "83b8bf8c-25ce-4658-b185-d66b45ca6b9d", [36, 43, 50, 57, 64, 71]),
    (16000, "Augmented Fourths", "Regular", "67e0030a-a4b7-45e9-8b1f-e3b5c07a5c01", [36, 42, 48, 54, 60, 66]),
    (17000, "Minor Sixth", "Regular", "4175201f-ee02-44c2-accf-50ea7a26da43", [36, 44, 52, 60, 68, 76]),
    (18000, "Major Sixth", "Regular", "a4f7d4c3-98b4-42fe-bf76-2ae27fe38447", [36, 45, 54, 63, 72, 81]),
    (50000, "Standard 4 strings", "Bass", "d6c39b71-6b3a-4107-b680-81fd43140ac9", [-1, 28, 33, 38, 43, -1]),
    (51000, "Tenor 4 strings", "Bass", "656972f0-3c37-43ed-b5a5-799e954e458f", [-1, -1, 33, 38, 43, 48]),
    (52000, "Standard 5 strings", "Bass", "38312765-93e6-46f7-b0c0-ab037aa61b46", [23, 28, 33, 38, 43, -1]),
    (53000, "Tenor 5 strings", "Bass", "063ab382-0623-436b-92f2-862ffe9c3eda", [-1, 28, 33, 38, 43, 48]),
    (54000, "Standard 6 strings", "Bass", "5f515f14-ec55-4c77-9758-649d1d912e4c", [23, 28, 33, 38, 43, 48]),
    (60000, "Standard (B)", "Baritone", "22cfe83b-e910-4264-89de-78cde6ddf63d", [35, 40, 45, 50, 54, 59]),
    (61000, "Drop A", "Baritone", "65873e90-1ede-4cf4-b827-305bd7177873", [33, 40, 45, 50, 54, 59]),
    (62000, "Double Drop A", "Baritone", "d790f345-251b-4e05-80fc-5b6bdfdd67a5", [33, 40, 45, 50, 54, 57]),
    (63000, "A", "Baritone", "6232fa7b-7c9e-4e81-9aa1-0b809a17ba97", [33, 38, 43, 48, 52, 57]),
    (64000, "Baritone DADGAD", "Baritone", "a3b70298-5233-4a5c-b9c2-0c82c3a4bd92", [33, 40, 45, 50, 52, 57]),
    (65000, "Celtic", "Baritone", "e9ae8daa-dac9-46b0-b3b4-60fdd1fb6bed", [31, 38, 45, 50, 52, 57]),
    (100000, "Banjo", "Other", "dc53bb21-6730-4a61-80c5-aabc9d635632", [-1, 67, 50, 55, 59, 62]),
    (110000, "Ukulele", "Other", "bd70f798-3246-456d-9823-cb56e021a9b5", [-1, -1, 67, 60, 64, 69]),
]


def build_tunings():
    return [{"name": n, "category": c, "uuid": u, "id": i, "openStringMIDIPitchs": p} for i, n, c, u, p in TUNINGS]


# ---------------------------------------------------------------------------------------------------------
# Checks of the fixed counts, then output

def check_counts(chord_sets, explore, tags):
    groups = list(chord_sets)
    if groups != ["Voicings", "Song Sets", "Artist Sets", "Community", "Uncommon"]:
        fail("groups %s" % groups)
    sizes = [len(chord_sets[g]) for g in groups]
    if sizes != [14, 707, 298, 30, 20]:
        fail("group sizes %s" % sizes)
    songs = chord_sets["Song Sets"]
    genres = {s["subfolder"] for s in songs if s["subfolder"] != "Common Progressions"}
    common = [s for s in songs if s["subfolder"] == "Common Progressions"]
    progressions = {s["name"][s["name"].index("(") + 1:s["name"].index(")")] for s in common}
    artists = {s["subfolder"] for g in ("Artist Sets", "Community") for s in chord_sets[g]}
    uncommon = {s["subfolder"] for s in chord_sets["Uncommon"]}
    singles = sum(1 for g in groups for s in chord_sets[g] for v in s["voicings"] if len(v["intervals"]) < 2)
    stats = (len(genres), len(songs) - len(common), len(artists), 328, len(progressions), len(common),
             len(uncommon), singles)
    if stats != (63, 594, 44, 328, 16, 113, 5, 27):
        fail("derived counts %s" % (stats,))
    if songs[0]["name"] != "Baroque 1" or len(songs[0]["voicings"]) != 10:
        fail("first song set")
    v1 = chord_sets["Voicings"][0]
    if v1["name"] != "Voicing 1" or len(v1["voicings"]) != 7 or v1["voicings"][0]["intervals"] != [-24, -8, -5, 0]:
        fail("first voicing set %s" % v1["voicings"][0])
    if common[0]["name"] != "Coloured 1 (I-IV-I-V)":
        fail("first common progression %s" % common[0]["name"])
    ex = explore["Explore"]
    if len(ex) != 51 or any(len(e["voicings"]) != 16 for e in ex) or ex[0]["name"] != "Ambient Bright":
        fail("explore table")
    uuids = [s["uuid"] for g in groups for s in chord_sets[g]] + [e["uuid"] for e in ex]
    if len(set(uuids)) != len(uuids):
        fail("duplicate uuids")
    if len(tags) != TAG_ROWS:
        fail("tag rows %d" % len(tags))


def moods_of_table(chord_sets, tags):
    words = set()
    for group in ("Song Sets", "Artist Sets", "Community"):
        cut = group[:group.rfind("s")] if "s" in group else group
        for s in chord_sets[group]:
            for t in tags:
                if t["Name"] == s["name"] and t["Type"] in (group, cut) and t["Sub Category"] == s["subfolder"]:
                    words.update(w.strip(", ") for w in t["Feel/Mood"].split(",") if len(w.strip(", ")) > 2)
    return words


def to_json(value):
    """One table entry per line and no indentation: the tables stay diffable line by line, and the plug-in,
    which parses them at every start, does not wade through whitespace."""
    def inline(v):
        return json.dumps(v, ensure_ascii=False, separators=(",", ":"))

    def entries(items):
        return "[\n" + ",\n".join(inline(x) for x in items) + "\n]"

    if isinstance(value, dict):
        return "{\n" + ",\n".join("%s:%s" % (inline(k), entries(v)) for k, v in value.items()) + "\n}\n"
    return entries(value) + "\n"


def main():
    check_only = "--check" in sys.argv
    types_path = os.path.join(DATA, "chord_types.json")
    if "--chord-types" in sys.argv:
        types_path = sys.argv[sys.argv.index("--chord-types") + 1]
    types = ChordTypes(types_path)
    chord_sets, plans, artist_names, community_names = build_chord_sets(types)
    explore = build_explore(types)
    tags = build_tags(plans)
    check_counts(chord_sets, explore, tags)
    moods = moods_of_table(chord_sets, tags)
    if len(moods) != 43:
        fail("%d mood words" % len(moods))
    outputs = {
        "chord_sets.json": chord_sets,
        "explore_sets.json": explore,
        "content_tags.json": tags,
        "guitar_positions.json": build_guitar(types),
        "tunings.json": build_tunings(),
    }
    stale = []
    for name, value in outputs.items():
        text = to_json(value)
        path = os.path.join(DATA, name)
        if check_only:
            with open(path, encoding="utf-8") as f:
                if f.read() != text:
                    stale.append(name)
        else:
            with open(path, "w", encoding="utf-8", newline="\n") as f:
                f.write(text)
    if stale:
        print("out of date: " + ", ".join(stale))
        return 1
    print("content tables %s" % ("up to date" if check_only else "written"))
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except GenerationError as e:
        print("generate_content: " + str(e), file=sys.stderr)
        sys.exit(2)
