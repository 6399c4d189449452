#!/usr/bin/python3
"""Checks Ardour's export of the session that ardour_session.lua writes.

  check_export.py EXPORT.wav [--like OTHER.wav] [--levels]

The session plays, at 48 kHz: an upper-manual chord C5 E5 G5 (channel 1), the
lower-manual F#3 (channel 2) and the pedal C2 (channel 3) from 0 to 6 s, with
the lower 1' drawbar pulled out in the saved session, controller 15 pulling
out the upper 4' drawbar at 2 s and program 3 (no upper 8', an upper 2') at
4 s. Ardour mixes the four outputs into its stereo master. Each sounding
drawbar is a tonewheel at an equal-tempered key: 8' the key itself, 4' an
octave up, 2' two, 1' three. The check finds each expected tonewheel as a
spectral peak where it should sound and misses it where it should not, times
the changes, and wants silence after the release. --like also wants every
measured level within LIKE_DB of another export's; --levels prints what was
measured.

Two exports of one session need not be the same to the sample: Ardour
starts the export after a number of silent frames that depends on its
timing (102144 or 102128 were seen), and the organ's modulation LFO runs
on through silence, so the phaser stands elsewhere when the keys go down.
The levels of the tonewheels, measured over whole segments, do not move
with it.
"""
import struct
import sys

import numpy as np

RATE = 48000
PRESENT_DB = -50.0  # a sounding drawbar of these parts peaks at -40 dBFS or more
ABSENT_DB = -62.0   # a silent one stays below -65 dBFS (tonewheel leakage, modulation)
TIME_TOLERANCE = 0.03
LIKE_DB = 0.5       # a drawbar one step off moves its tonewheel by 2 dB or more

UPPER = {72: "upper C5 8'", 76: "upper E5 8'", 79: "upper G5 8'"}
UPPER_4FT = {88: "upper E5 4'"}  # C5's 4' tonewheel leaks in at -50 dBFS
UPPER_2FT = {96: "upper C5 2'"}
LOWER = {54: "lower F#3 8'"}
LOWER_1FT = {90: "lower F#3 1'"}
PEDAL = {36: "pedal C2 8'"}

# (what, from s, to s, tonewheels that sound, tonewheels that do not)
SEGMENTS = [
    ("before the controller", 0.5, 1.9, {**UPPER, **LOWER, **LOWER_1FT, **PEDAL}, {**UPPER_4FT, **UPPER_2FT}),
    ("after the controller", 2.2, 3.9, {**UPPER, **UPPER_4FT, **LOWER, **LOWER_1FT, **PEDAL}, UPPER_2FT),
    ("after the program change", 4.2, 5.9, {**UPPER_2FT, **LOWER, **PEDAL}, {**UPPER, **UPPER_4FT, **LOWER_1FT}),
]
# (key, time in s, +1 rising or -1 falling, what)
CHANGES = [
    (88, 2.0, +1, "controller 15 at 2 s pulls out the upper 4'"),
    (96, 4.0, +1, "program 3 at 4 s pulls out the upper 2'"),
    (72, 4.0, -1, "program 3 at 4 s has no upper 8'"),
    (90, 4.0, -1, "program 3 at 4 s has no lower 1'"),
]
# Every key is up at 6 s; the releases last a few milliseconds.
RELEASE = 6.0
RELEASED_AFTER = 0.03


def key_hz(key):
    return 440.0 * 2.0 ** ((key - 69) / 12.0)


def read_wav(path):
    data = open(path, "rb").read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        raise ValueError(f"{path} is not a WAV file")
    fmt = samples = None
    pos = 12
    while pos + 8 <= len(data):
        chunk, size = data[pos:pos + 4], struct.unpack("<I", data[pos + 4:pos + 8])[0]
        if chunk == b"fmt ":
            fmt = struct.unpack("<HHIIHH", data[pos + 8:pos + 24])
        elif chunk == b"data":
            samples = data[pos + 8:pos + 8 + size]
        pos += 8 + size + (size & 1)
    if fmt is None or samples is None:
        raise ValueError(f"{path} has no fmt or data chunk")
    tag, channels, rate, _, _, bits = fmt
    if tag != 3 or bits != 32:
        raise ValueError(f"{path} is not 32-bit float (format {tag}, {bits} bits)")
    if rate != RATE or channels != 2:
        raise ValueError(f"{path} has {channels} channels at {rate} Hz, expected 2 at {RATE}")
    return np.frombuffer(samples[:len(samples) // 8 * 8], dtype="<f4").reshape(-1, 2).astype(np.float64)


def db(amplitude):
    return 20.0 * np.log10(np.maximum(amplitude, 1e-12))


def peak_db(audio, start, end, key):
    """The strongest spectral peak within a quarter tone of the key, power summed over both channels."""
    part = audio[int(start * RATE):int(end * RATE)]
    window = np.hanning(len(part))
    size = 1 << 18
    power = sum(np.abs(np.fft.rfft(part[:, c] * window, size)) ** 2 for c in range(2))
    freqs = np.fft.rfftfreq(size, 1.0 / RATE)
    band = np.abs(freqs - key_hz(key)) <= key_hz(key) * (2 ** (0.5 / 12) - 1)
    return db(np.sqrt(power[band].max()) / (window.sum() / 2))


def level_track(audio, key, size=2048, hop=240):
    """The tonewheel's level in sliding windows: (window centre times, dBFS)."""
    t = np.arange(size) / RATE
    probe = np.hanning(size) * np.exp(-2j * np.pi * key_hz(key) * t)
    power = 0.0
    for c in range(2):
        frames = np.lib.stride_tricks.sliding_window_view(audio[:, c], size)[::hop]
        power = power + np.abs(frames @ probe) ** 2
    return (np.arange(len(power)) * hop + size / 2) / RATE, db(np.sqrt(power) / (np.hanning(size).sum() / 2))


def change_levels(audio, key, expected, direction):
    """The tonewheel's loudest window before and after the expected change,
    both at least TIME_TOLERANCE away from it, as (quiet side, loud side).
    The loudest, since the phaser's sweeping notches dip any one frequency now
    and then."""
    times, levels = level_track(audio, key)
    early = levels[(times >= expected - 0.25) & (times <= expected - TIME_TOLERANCE)].max()
    late = levels[(times >= expected + TIME_TOLERANCE) & (times <= expected + 0.25)].max()
    return (early, late) if direction > 0 else (late, early)


def sounding_levels(audio):
    """Every tonewheel that should sound, by segment: {(what, key): dBFS}."""
    return {(what, key): peak_db(audio, start, end, key)
            for what, start, end, present, _ in SEGMENTS for key in present}


def check(path, like, show_levels):
    audio = read_wav(path)
    problems = []
    if len(audio) < 8 * RATE:
        problems.append(f"{len(audio) / RATE:.3f} s long, expected the session's 8 s")
        return problems
    if np.abs(audio).max() < 1e-4:
        return ["the export is silent: the plug-in played nothing, or Ardour played the session without it "
                "(one it cannot find in its Linux VST search path is left out without an error)"]
    if not np.isfinite(audio).all():
        return ["the export holds samples that are not finite"]
    for what, start, end, present, absent in SEGMENTS:
        for keys, sounding in ((present, True), (absent, False)):
            for key, name in keys.items():
                level = peak_db(audio, start, end, key)
                if show_levels:
                    print(f"  {start:.1f}-{end:.1f} s {key_hz(key):7.1f} Hz {name:14} {level:7.1f} dBFS")
                if sounding and level < PRESENT_DB:
                    problems.append(f"{what} ({start}-{end} s): {name} ({key_hz(key):.1f} Hz) at {level:.1f} dBFS, "
                                    f"expected it sounding (at least {PRESENT_DB} dBFS)")
                if not sounding and level > ABSENT_DB:
                    problems.append(f"{what} ({start}-{end} s): {name} ({key_hz(key):.1f} Hz) at {level:.1f} dBFS, "
                                    f"expected it silent (at most {ABSENT_DB} dBFS)")
    for key, expected, direction, what in CHANGES:
        quiet, loud = change_levels(audio, key, expected, direction)
        if show_levels:
            print(f"  {key_hz(key):7.1f} Hz quiet {quiet:7.1f}, loud {loud:7.1f} dBFS ({what})")
        if quiet > ABSENT_DB or loud < PRESENT_DB:
            side = "before" if direction > 0 else "after"
            problems.append(f"{what}: {key_hz(key):.1f} Hz peaks at {quiet:.1f} dBFS {side} and at {loud:.1f} dBFS "
                            f"on the other side, expected below {ABSENT_DB} and above {PRESENT_DB} "
                            f"with the change within {TIME_TOLERANCE * 1000:.0f} ms of {expected} s")
    held = db(np.abs(audio[int((RELEASE - 0.05) * RATE):int(RELEASE * RATE)]).max())
    tail = db(np.abs(audio[int((RELEASE + RELEASED_AFTER) * RATE):]).max())
    if held < -30.0 or tail > -100.0:
        problems.append(f"the keys go up at {RELEASE} s: the export peaks at {held:.1f} dBFS just before and at "
                        f"{tail:.1f} dBFS from {RELEASE + RELEASED_AFTER} s on, expected at least -30 and at most -100")
    if like is not None:
        other = read_wav(like)
        if other.shape != audio.shape:
            problems.append(f"{len(audio)} frames, {like} has {len(other)}")
        else:
            theirs = sounding_levels(other)
            for (what, key), level in sounding_levels(audio).items():
                if abs(level - theirs[what, key]) > LIKE_DB:
                    problems.append(f"{what}: {key_hz(key):.1f} Hz at {level:.2f} dBFS, {like} has it at "
                                    f"{theirs[what, key]:.2f} (at most {LIKE_DB} dB apart expected)")
    return problems


def main(argv):
    args = argv[1:]
    show_levels = "--levels" in args
    args = [a for a in args if a != "--levels"]
    like = None
    if len(args) == 3 and args[1] == "--like":
        like = args[2]
        args = args[:1]
    if len(args) != 1:
        print("usage: check_export.py EXPORT.wav [--like OTHER.wav] [--levels]", file=sys.stderr)
        return 2
    try:
        problems = check(args[0], like, show_levels)
    except (OSError, ValueError) as error:
        problems = [str(error)]
    for problem in problems:
        print(f"    {args[0]}: {problem}", file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
