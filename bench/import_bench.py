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
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.realpath(__file__)), "..", "tests",
                                "support"))
from midi_bytes import meta, midi_file, off, on, tempo, track  # noqa: E402


def song(notes=20_000):
    """Three tracks of about notes / 3 notes each."""
    four_four = meta(0x58, bytes([4, 2, 24, 8]))  # a time signature of 4/4
    conductor = track([(0, four_four), (0, tempo(500_000)), (480 * 400, tempo(400_000))])
    tracks = [conductor]
    for channel in range(1, 4):
        events = []
        for i in range(notes // 3 + (channel <= notes % 3)):
            key = 40 + (channel - 1) * 12 + (i * 7) % 24
            length = 240 if (i + channel - 1) % 3 else 480
            events += [(0, on(channel, key, 80)), (length, off(channel, key))]
        tracks.append(track(events))
    return midi_file(tracks)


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
