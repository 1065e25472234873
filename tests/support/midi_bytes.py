"""Standard MIDI File bytes written by hand, for the Python tests and benchmarks (as midi_bytes.h
for the C++ tests): what no writer produces on purpose (running status across meta events,
broken chunks) and files of any size, from the format's description."""
import struct


def number(value):
    """A variable-length number: seven bits a byte, the highest first, bit 7 on all but the
    last."""
    out = [value & 0x7F]
    while value > 0x7F:
        value >>= 7
        out.insert(0, 0x80 | (value & 0x7F))
    return bytes(out)


def meta(kind, data):
    return bytes([0xFF, kind]) + number(len(data)) + data


def tempo(us):
    return meta(0x51, us.to_bytes(3, "big"))


def track(events):
    """A track chunk of (delta ticks, event bytes) pairs, ended by an end-of-track event."""
    data = b"".join(number(delta) + event for delta, event in events) + b"\x00" + meta(0x2F, b"")
    return b"MTrk" + struct.pack(">I", len(data)) + data


def midi_file(tracks, fmt=1, division=480):
    return b"MThd" + struct.pack(">IHHH", 6, fmt, len(tracks), division) + b"".join(tracks)


def on(channel, key, velocity=64):
    """A note-on of `key` on `channel` (1 to 16)."""
    return bytes([0x90 | (channel - 1), key, velocity])


def off(channel, key):
    return bytes([0x80 | (channel - 1), key, 0])
