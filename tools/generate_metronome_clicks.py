#!/usr/bin/env python3
"""Writes resources/data/metronome_accent.wav and metronome_normal.wav: the two metronome clicks.

Each is 2756 frames (62.5 ms) of 24-bit mono PCM at 44.1 kHz: a sine burst with a quick attack and
an exponential decay, peaking at -6.5 dBFS. The accent is higher and rings longer, so it carries
more energy. Beside the format and data chunks the files carry a padding chunk, a short "LGWV"
chunk and a "bext" chunk of our own text, 9034 bytes in all. juce_add_binary_data does not notice
changed contents: re-run CMake's configure step (or touch resources/CMakeLists.txt) after
regenerating."""

import math
import os
import struct

RATE = 44100
FRAMES = 2756
PEAK = 10 ** (-6.5 / 20)
FOLDER = os.path.join(os.path.dirname(__file__), "..", "resources", "data")


def click(frequency, decay_seconds):
    attack = 44  # 1 ms
    samples = []
    for n in range(FRAMES):
        t = n / RATE
        envelope = min(1.0, n / attack) * math.exp(-t / decay_seconds)
        # Fade the last millisecond to silence, so the file ends without a step.
        envelope *= min(1.0, (FRAMES - 1 - n) / attack)
        tone = math.sin(2 * math.pi * frequency * t) + 0.3 * math.sin(2 * math.pi * 2 * frequency * t)
        samples.append(envelope * tone)
    scale = PEAK / max(abs(s) for s in samples)
    return [s * scale for s in samples]


def chunk(name, payload):
    data = name.encode("ascii") + struct.pack("<I", len(payload)) + payload
    return data + (b"\0" if len(payload) % 2 else b"")


def wav(samples, description):
    frames = b"".join(struct.pack("<i", max(-(2 ** 23), min(2 ** 23 - 1, round(s * (2 ** 23 - 1)))))[:3]
                      for s in samples)
    fmt = struct.pack("<HHIIHH", 1, 1, RATE, RATE * 3, 3, 24)
    text = ("Quorel metronome, " + description).encode("ascii")
    lgwv = text[:30].ljust(30, b"\0")
    bext = (text.ljust(256, b"\0") + b"Quorel".ljust(32, b"\0") + b"".ljust(32, b"\0") + b"2026-12-27" + b"00:00:00"
            + struct.pack("<QH", 0, 1) + bytes(64) + bytes(10) + bytes(180) + b"\0")
    assert len(bext) == 603
    body = b"WAVE" + chunk("JUNK", bytes(64)) + chunk("fmt ", fmt) + chunk("data", frames) + chunk("LGWV", lgwv) \
        + chunk("bext", bext)
    data = b"RIFF" + struct.pack("<I", len(body)) + body
    assert len(data) == 9034
    return data


def main():
    for name, frequency, decay, description in (("metronome_accent.wav", 1760.0, 0.020, "accent click"),
                                                ("metronome_normal.wav", 1320.0, 0.010, "normal click")):
        with open(os.path.join(FOLDER, name), "wb") as out:
            out.write(wav(click(frequency, decay), description))


if __name__ == "__main__":
    main()
