#!/usr/bin/env python3
"""Whole-process figures of psgtune, beside a C++ hello world on the same machine.

  bench/process_bench.py [BINARY] [--runs N] [--renders N] [--out-dir DIR]

start-up: the time from starting `psgtune --no-sound` to its exit after the first menu (standard
input ends there, which ends the program as -1 does), and the same for a hello world built here
with the same compiler; runs of the two interleaved, medians reported.
render: a 200-measure, 3-voice tune with a new note in every voice in every slot, loaded and
played with `--no-sound --wav`, and rendered by `psgtune render FILE --wav`: seconds of audio
written per second of the whole run, runs of the two interleaved, medians reported. Each run
writes over the WAV file of the run before, as a render made again does; `--out-dir` names the
folder the WAV files go to (a disk or a tmpfs such as /dev/shm; by default a temporary folder).
"""
import argparse
import os
import shutil
import statistics
import struct
import subprocess
import tempfile
import time

HELLO = '#include <iostream>\nint main() { std::cout << "hello, world\\n"; }\n'


def timed_run(command, stdin_bytes=b""):
    start = time.perf_counter()
    subprocess.run(command, input=stdin_bytes, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
    return time.perf_counter() - start


def long_tune(tempo):
    # Shortest note a sixteenth, 16 slots, 200 measures, 3 voices; slot codes are 48 + note index.
    lines = [f" 1  16  200  3  {tempo} ".encode()]
    lowest = (36, 24, 2)
    for measure in range(200):
        line = bytearray()
        for voice in range(3):
            for slot in range(16):
                index = measure * 16 + slot
                line.append(48 + lowest[voice] + (index * (5 + 2 * voice) + 7 * voice) % 37)
        lines.append(bytes(line))
    return b"\n".join(lines) + b"\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("binary", nargs="?", default="build/psgtune")
    parser.add_argument("--runs", type=int, default=200, help="start-up runs of each program")
    parser.add_argument("--renders", type=int, default=5, help="whole-tune renders")
    parser.add_argument("--tempo", type=int, default=18, help="tempo of the long tune (18: about 48 minutes)")
    parser.add_argument("--out-dir", help="folder for the WAV files (default: a temporary folder)")
    args = parser.parse_args()
    binary = os.path.abspath(args.binary)
    with tempfile.TemporaryDirectory() as work:
        hello = os.path.join(work, "hello")
        compiler = shutil.which("c++") or shutil.which("g++")
        source = os.path.join(work, "hello.cpp")
        with open(source, "w") as f:
            f.write(HELLO)
        subprocess.run([compiler, "-O2", "-o", hello, source], check=True)

        psgtune_times, hello_times = [], []
        for i in range(args.runs):
            pair = [(psgtune_times, [binary, "--no-sound"]), (hello_times, [hello])]
            for times, command in (pair if i % 2 == 0 else pair[::-1]):
                times.append(timed_run(command))
        p, h = statistics.median(psgtune_times), statistics.median(hello_times)
        print(f"start-up to the first menu, --no-sound: {p * 1e3:.2f} ms (median of {args.runs})")
        print(f"C++ hello world:                        {h * 1e3:.2f} ms (median of {args.runs})")
        print(f"ratio: {p / h:.2f}")

        tune = os.path.join(work, "long.tun")
        with open(tune, "wb") as f:
            f.write(long_tune(args.tempo))
        out_dir = args.out_dir or work
        editor_wav = os.path.join(out_dir, "psgtune-bench-editor.wav")
        render_wav = os.path.join(out_dir, "psgtune-bench-render.wav")
        session = f"5\n{tune}\n2\n{args.tempo}\n-1\n".encode()
        ways = [("the editor, --no-sound --wav", [binary, "--no-sound", "--wav", editor_wav], session),
                ("psgtune render FILE --wav", [binary, "render", tune, "--wav", render_wav], b"")]
        walls = {name: [] for name, _, _ in ways}
        try:
            for i in range(args.renders):
                for name, command, stdin_bytes in (ways if i % 2 == 0 else ways[::-1]):
                    walls[name].append(timed_run(command, stdin_bytes))
            with open(editor_wav, "rb") as f:
                header = f.read(44)
            seconds = struct.unpack_from("<I", header, 40)[0] / 2 / 48000
            print(f"whole-process render to WAV in {out_dir}, {seconds:.0f} s of audio "
                  f"(median of {args.renders}):")
            for name, _, _ in ways:
                wall = statistics.median(walls[name])
                print(f"  {name:30s} {wall:.3f} s: {seconds / wall:,.0f}x real time")
        finally:
            for wav in (editor_wav, render_wav):
                if os.path.exists(wav):
                    os.unlink(wav)


if __name__ == "__main__":
    main()
