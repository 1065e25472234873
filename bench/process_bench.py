#!/usr/bin/env python3
"""Whole-process figures of psgtune, beside a C++ hello world, libgme and dd on the same machine.

  bench/process_bench.py [BINARY] [--parts P,...] [--runs N] [--renders N] [--out-dir DIR]...
                         [--before OTHER_BINARY]

start-up: the time from starting `psgtune --no-sound` to its exit after the first menu (standard
input ends there, which ends the program as -1 does), and the same for a hello world built here
with the same compiler; runs of the two interleaved, medians reported.
render: a 200-measure, 3-voice tune with a new note in every voice in every slot, loaded and
played with `--no-sound --wav`, and rendered by `psgtune render FILE --wav`: seconds of audio
written per second of the whole run, runs of the two interleaved, medians reported. Each run
writes over the WAV file of the run before, as a render made again does; `--out-dir` names the
folder the WAV files go to (a disk or a tmpfs such as /dev/shm; by default a temporary folder).
disk: `psgtune render FILE --wav` of the long tune (about 49 minutes) and of its first 20
measures (about 5 minutes), beside libgme's streaming render of the same playing's VGM file to
the same WAV format (bench/gme_stream, built with the benchmarks) and `dd` of the same byte count
from /dev/zero, all into the same folder, once for each --out-dir (a tmpfs and a disk); the three
in turn, their order rotated from run to run, the file of the run before removed untimed first,
so that each run writes a new file. Medians and ranges of the elapsed time, the ratios of the
medians, the core count and the load average before and after.
in-process: bench/render_bench's figures for the renderer and libgme on its busy tune (the
renderer's own speed, without the process and the file), and for the renderer on 4 threads
besides the caller's, as a render makes its WAV files, by the wall clock.
"""
import argparse
import itertools
import json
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
    """The busy tune of bench_support.sh at `tempo`: shortest note a sixteenth, 16 slots, 200
    measures, 3 voices, a new note in every voice in every slot."""
    support = os.path.join(os.path.dirname(os.path.abspath(__file__)), "bench_support.sh")
    return subprocess.run(["bash", "-c", '. "$0" && busy_tune "$1"', support, str(tempo)],
                          check=True, capture_output=True).stdout


def start_up(binary, runs, work):
    hello = os.path.join(work, "hello")
    compiler = shutil.which("c++") or shutil.which("g++")
    source = os.path.join(work, "hello.cpp")
    with open(source, "w") as f:
        f.write(HELLO)
    subprocess.run([compiler, "-O2", "-o", hello, source], check=True)

    psgtune_times, hello_times = [], []
    for i in range(runs):
        pair = [(psgtune_times, [binary, "--no-sound"]), (hello_times, [hello])]
        for times, command in (pair if i % 2 == 0 else pair[::-1]):
            times.append(timed_run(command))
    p, h = statistics.median(psgtune_times), statistics.median(hello_times)
    print(f"start-up to the first menu, --no-sound: {p * 1e3:.2f} ms (median of {runs})")
    print(f"C++ hello world:                        {h * 1e3:.2f} ms (median of {runs})")
    print(f"ratio: {p / h:.2f}")


def editor_and_render(binary, tune, tempo, renders, out_dir):
    editor_wav = os.path.join(out_dir, "psgtune-bench-editor.wav")
    render_wav = os.path.join(out_dir, "psgtune-bench-render.wav")
    session = f"5\n{tune}\n2\n{tempo}\n-1\n".encode()
    ways = [("the editor, --no-sound --wav", [binary, "--no-sound", "--wav", editor_wav], session),
            ("psgtune render FILE --wav", [binary, "render", tune, "--wav", render_wav], b"")]
    walls = {name: [] for name, _, _ in ways}
    try:
        for i in range(renders):
            for name, command, stdin_bytes in (ways if i % 2 == 0 else ways[::-1]):
                walls[name].append(timed_run(command, stdin_bytes))
        with open(editor_wav, "rb") as f:
            header = f.read(44)
        seconds = struct.unpack_from("<I", header, 40)[0] / 2 / 48000
        print(f"whole-process render to WAV in {out_dir}, {seconds:.0f} s of audio "
              f"(median of {renders}):")
        for name, _, _ in ways:
            wall = statistics.median(walls[name])
            print(f"  {name:30s} {wall:.3f} s: {seconds / wall:,.0f}x real time")
    finally:
        for wav in (editor_wav, render_wav):
            if os.path.exists(wav):
                os.unlink(wav)


def load_average():
    return "/".join(f"{x:.2f}" for x in os.getloadavg())


def remove(path):
    if os.path.exists(path):
        os.unlink(path)


def beside_libgme_and_dd(binary, gme_stream, tune, work, out_dir, renders, before=None):
    """The long tune and its first 20 measures: psgtune, libgme and dd writing the same bytes
    (and another psgtune binary, `before`, in the same rotation)."""
    print(f"render beside libgme and dd into {out_dir}: {os.cpu_count()} cores, "
          f"load average {load_average()} before")
    for label, measures in (("the long tune", []), ("its first 20 measures", ["--measures", "1-20"])):
        vgm = os.path.join(work, "bench.vgm")
        subprocess.run([binary, "render", tune, "--vgm", vgm] + measures, check=True)
        names = ("psgtune", "libgme", "dd") + (("before",) if before else ())
        outputs = {name: os.path.join(out_dir, f"psgtune-bench-{name}.out") for name in names}
        subprocess.run([binary, "render", tune, "--wav", outputs["psgtune"]] + measures, check=True)
        size = os.path.getsize(outputs["psgtune"])
        commands = {
            "psgtune": [binary, "render", tune, "--wav", outputs["psgtune"]] + measures,
            "libgme": [gme_stream, vgm, outputs["libgme"]],
            "dd": ["dd", "if=/dev/zero", f"of={outputs['dd']}", "bs=1M", f"count={size}",
                   "iflag=count_bytes", "status=none"],
        }
        if before:
            commands["before"] = [before, "render", tune, "--wav", outputs["before"]] + measures
        walls = {name: [] for name in commands}
        orders = list(itertools.permutations(commands))
        try:
            for i in range(renders):
                for name in orders[i % len(orders)]:
                    remove(outputs[name])
                    walls[name].append(timed_run(commands[name]))
            gme_size = os.path.getsize(outputs["libgme"])
        finally:
            for path in outputs.values():
                remove(path)
        seconds = (size - 44) / 2 / 48000
        print(f"  {label}, {seconds / 60:.1f} minutes, {size / 2**20:.0f} MiB "
              f"(libgme's {gme_size / 2**20:.0f} MiB), median and range of {renders} runs:")
        medians = {name: statistics.median(times) for name, times in walls.items()}
        for name, times in walls.items():
            print(f"    {name:8s} {medians[name]:.3f} s ({min(times):.3f}-{max(times):.3f})")
        print(f"    psgtune/libgme {medians['psgtune'] / medians['libgme']:.2f}, "
              f"psgtune/dd {medians['psgtune'] / medians['dd']:.2f}"
              + (f", before/dd {medians['before'] / medians['dd']:.2f}" if before else ""))
    print(f"  load average {load_average()} after")


def in_process(render_bench):
    """The renderer's speed and libgme's on render_bench's busy tune, in one process."""
    result = subprocess.run(
        [render_bench, "--benchmark_filter=BM_ChipRenderer/0|BM_ChipRendererOnThreads/4|BM_Libgme",
         "--benchmark_format=json",
         "--benchmark_repetitions=5", "--benchmark_report_aggregates_only=true"],
        check=True, capture_output=True, text=True)
    speeds = {}
    for benchmark in json.loads(result.stdout)["benchmarks"]:
        if benchmark.get("aggregate_name") == "median":
            speeds[benchmark["run_name"]] = benchmark["x_real_time"]
    renderer, libgme = speeds["BM_ChipRenderer/0"], speeds["BM_Libgme"]
    threads = speeds["BM_ChipRendererOnThreads/4/real_time"]
    print(f"in-process, render_bench's busy tune (median of 5): the renderer {renderer:,.0f}x "
          f"real time, libgme {libgme:,.0f}x: {renderer / libgme:.2f} times libgme's speed; "
          f"on 4 threads besides the caller's {threads:,.0f}x by the wall clock "
          f"({threads / libgme:.2f} times)")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("binary", nargs="?", default="build/psgtune")
    parser.add_argument("--parts", default="start-up,render,disk,in-process",
                        help="the parts to run, of start-up, render, disk and in-process")
    parser.add_argument("--runs", type=int, default=200, help="start-up runs of each program")
    parser.add_argument("--renders", type=int, default=5, help="whole-tune renders of each way")
    parser.add_argument("--tempo", type=int, default=18, help="tempo of the long tune (18: about 48 minutes)")
    parser.add_argument("--before", help="another psgtune binary rendered in the same runs (disk part)")
    parser.add_argument("--out-dir", action="append",
                        help="folder for the WAV files (default: a temporary folder); "
                             "the disk part runs once for each")
    args = parser.parse_args()
    binary = os.path.abspath(args.binary)
    bench_dir = os.path.join(os.path.dirname(binary), "bench")
    parts = args.parts.split(",")
    with tempfile.TemporaryDirectory() as work:
        out_dirs = args.out_dir or [work]
        if "start-up" in parts:
            start_up(binary, args.runs, work)
        tune = os.path.join(work, "long.tun")
        with open(tune, "wb") as f:
            f.write(long_tune(args.tempo))
        if "render" in parts:
            editor_and_render(binary, tune, args.tempo, args.renders, out_dirs[0])
        if "disk" in parts:
            for out_dir in out_dirs:
                beside_libgme_and_dd(binary, os.path.join(bench_dir, "gme_stream"), tune, work,
                                     out_dir, args.renders,
                                     os.path.abspath(args.before) if args.before else None)
        if "in-process" in parts:
            in_process(os.path.join(bench_dir, "render_bench"))


if __name__ == "__main__":
    main()
