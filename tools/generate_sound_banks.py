#!/usr/bin/env python3
"""Writes resources/data/sound_banks.json: the built-in sound banks, their settings and the loop
triples the sample renderer (tools/render_sound_banks.py) cuts its files to.

Every sample is rendered at 48 kHz; its loop starts 0.75 s into the file and lasts a whole number
of periods of the note's equal-tempered fundamental, about 30 ms (short enough that a sound font
sample a few cents off pitch still meets itself at the loop end)."""

import json
import os
import random

RATE = 48000
LOOP_START = 36000
NOTES = ["C", "D#", "F#", "A"]
PITCH_CLASS = {"C": 0, "D#": 3, "F#": 6, "A": 9}

GROUPS = {
    "Bass": [(63, "808 Bass"), (49, "Bass Guitar"), (55, "Chorus Bass"), (50, "FM Bass"), (56, "Jazz Bass"),
             (64, "Orchestral Bass"), (54, "Retro Bass"), (52, "Saw Bass"), (66, "Slap Bass"), (53, "Tight Bass")],
    "Guitar": [(44, "Acoustic Guitar"), (30, "Alternative Guitar"), (59, "Electric Guitar"), (62, "Retro Electric"),
               (29, "Six Strings"), (60, "Steel Acoustic")],
    "Hybrid": [(46, "Hybrid Keys"), (37, "Hybrid Orchestra"), (43, "Hybrid Staccato")],
    "Orchestra": [(34, "Brass Ensemble"), (48, "Choir"), (42, "Staccato Strings"), (36, "String Ensemble"),
                  (31, "Wood Ensemble")],
    "Piano": [(25, "Digital Piano"), (35, "Electric Piano"), (41, "Felt Piano"), (33, "Grand Piano"),
              (32, "Soft Piano"), (61, "Vintage Keys")],
    "Synth": [(28, "Celestial Existence"), (45, "Detroit"), (26, "Distance"), (14, "Dream On"),
              (11, "Dusty Nostalgia"), (24, "Ethereal Wonders"), (12, "Heavy Hitter"), (23, "Housey"), (65, "Lofi"),
              (27, "Marimba"), (21, "Old Swells"), (58, "Pluckity"), (39, "Simple FM"), (40, "Simple Pulse"),
              (47, "Sine"), (13, "Square Saw"), (20, "Substantial"), (38, "Super Saw"), (16, "Wide Pad"),
              (57, "Wide Pluck")],
}

# The rows whose settings are fixed: octave range, attack, release, max length, gain, crossfade
# mode and reverb (roomSize, damping, wetLevel, dryLevel, width), or None for an empty reverb.
FIXED = {
    41: ((0, 5), 0.03, 0.75, 13.0, 2.4, 1, (0.5, 0.5, 0.26, 0.5, 1)),
    33: ((0, 5), 0.0, 0.23, 13.0, 1.3, 2, (0.2, 0.73, 0.12, 0.65, 1)),
    20: ((0, 5), 0.0, 1.0, 17.0, 3.2, 2, None),
    30: ((2, 4), 0.0, 1.7, 23.0, 1.6, 1, (0.15, 0.43, 0.25, 0.8, 0.25)),
    37: ((-1, 4), 0.0, 1.3, 9.0, 1.3, 2, (0.32, 0.74, 0.18, 0.5, 1)),
    59: ((-1, 5), 0.0, 1.7, 28.0, 1.45, 1, (0.5, 0.38, 0.2, 1, 1)),
}
EMPTY_REVERB = {20, 25, 35, 39, 62, 63}
EXTRA_TRIPLES = {30: 12, 37: 1}  # triples beyond the sample count, which readers ignore
# Banks with linear loop crossfades besides 41, 30 and 59: 18 in all.
LINEAR = {41, 30, 59, 49, 56, 66, 44, 62, 29, 60, 46, 48, 25, 35, 61, 27, 47, 65}


def loop_triple(octave, note):
    midi = 12 * octave + 24 + PITCH_CLASS[note]
    f0 = 440.0 * 2 ** ((midi - 69) / 12)
    periods = max(1, round(0.03 * f0))
    length = round(periods * RATE / f0)
    return [LOOP_START, LOOP_START + length, min(2048, length)]


def main():
    rng = random.Random(6140)
    banks = []
    for group, entries in GROUPS.items():
        for bank_id, name in entries:
            if bank_id in FIXED:
                octaves, attack, release, max_length, gain, mode, reverb = FIXED[bank_id]
            else:
                octaves = (-1, 4) if group == "Bass" else (0, 5)
                attack = round(rng.uniform(0.0, 0.3), 2) if group in ("Orchestra", "Synth") else 0.0
                release = round(rng.uniform(0.2, 1.7), 2)
                max_length = float(rng.randint(4, 29))
                gain = round(rng.uniform(0.35, 3.2), 2)
                mode = 1 if bank_id in LINEAR else 2
                reverb = None if bank_id in EMPTY_REVERB else (
                    round(rng.uniform(0.1, 0.6), 2), round(rng.uniform(0.3, 0.8), 2),
                    round(rng.uniform(0.1, 0.3), 2), round(rng.uniform(0.4, 0.9), 2), 1)
            folder = name.replace(" ", "")
            triples = [loop_triple(o, n) for o in range(octaves[0], octaves[1] + 1) for n in NOTES]
            triples += triples[: EXTRA_TRIPLES.get(bank_id, 0)]
            banks.append({
                "id": bank_id,
                "name": name,
                "folder": folder,
                "filename": folder + "-",
                "extension": ".flac",
                "group": group,
                "priority": 1000,
                "pack": "essential" if group == "Piano" or bank_id == 41 else "extra",
                "params": {"attack": attack, "release": release, "maxSampleLength": max_length, "gain": gain,
                           "crossfadeMode": mode},
                "notes": NOTES,
                "octaveRange": list(octaves),
                "loopPoints": triples,
                "reverb": {} if reverb is None else dict(zip(
                    ("roomSize", "damping", "wetLevel", "dryLevel", "width"), reverb), freezeMode=0),
            })
    path = os.path.join(os.path.dirname(__file__), "..", "resources", "data", "sound_banks.json")
    with open(path, "w", encoding="utf-8") as out:
        json.dump(banks, out, indent=1)
        out.write("\n")


if __name__ == "__main__":
    main()
