#!/usr/bin/env python3
"""Whole-process figure of psgtune import, beside mido reading the same file.

  bench/import_bench.py [BINARY] [--runs N]

A format 1 MIDI file of 20,000 notes (three tracks of quarters and eighths on channels 1 to 3,
chords between them, a tempo change and a time signature) is imported with
`psgtune import FILE -o OUT` (cut at 200 measures, reported), and read with
`/usr/bin/python3 -c 'import mido; mido.MidiFile(FILE)'`; runs of the two interleaved, medians
reported in milliseconds.
"""
import argparse
import os
import statistics
import struct
import subprocess
import tempfile
import time


def number(value):
    out = [value & 0x7F]
    while value > 0x7F:
        value >>= 7
        out.insert(0, 0x80 | (value & 0x7F))
    return bytes(out)


def track(events):
    data = b"".join(events) + b"\x00\xff\x2f\x00"
    return b"MTrk" + struct.pack(">I", len(data)) + data


def song(notes=20_000):
    """Three tracks of about notes / 3 notes each."""
    tempo = track([b"\x00\xff\x58\x04\x04\x02\x18\x08", b"\x00\xff\x51\x03\x07\xa1\x20",
                   number(480 * 400) + b"\xff\x51\x03\x06\x1a\x80"])
    tracks = [tempo]
    for channel in range(3):
        events = []
        for i in range(notes // 3 + (channel < notes % 3)):
            key = 40 + channel * 12 + (i * 7) % 24
            length = 240 if (i + channel) % 3 else 480
            events.append(b"\x00" + bytes([0x90 | channel, key, 80]))
            events.append(number(length) + bytes([0x80 | channel, key, 0]))
        tracks.append(track(events))
    return b"MThd" + struct.pack(">IHHH", 6, 1, len(tracks), 480) + b"".join(tracks)


def timed(command):
    start = time.perf_counter()
    subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    return (time.perf_counter() - start) * 1000


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("binary", nargs="?", default="build/psgtune")
    parser.add_argument("--runs", type=int, default=15)
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as folder:
        midi = os.path.join(folder, "song.mid")
        with open(midi, "wb") as out:
            out.write(song())
        ours, mido = [], []
        for _ in range(args.runs):
            ours.append(timed([args.binary, "import", midi, "-o", os.path.join(folder, "s.tun"),
                              ]))
            mido.append(timed(["/usr/bin/python3", "-c",
                               f"import mido; mido.MidiFile({midi!r})"]))
        size = os.path.getsize(midi)
    print(f"20,000 notes ({size} bytes), median of {args.runs} runs, whole process:")
    print(f"  psgtune import      {statistics.median(ours):8.1f} ms")
    print(f"  mido.MidiFile(...)  {statistics.median(mido):8.1f} ms")


main()
