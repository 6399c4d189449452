# Standard MIDI Files for the test fixtures: format 0, 480 ticks per quarter
# at 120 beats per minute (a tick is 1/960 s), and the messages the fixtures
# use, on 1-based channels.


def vlq(n):
    out = [n & 0x7F]
    n >>= 7
    while n:
        out.insert(0, 0x80 | (n & 0x7F))
        n >>= 7
    return bytes(out)


def smf(events, tick_of):
    """events: (time, bytes) pairs in any order; tick_of turns a time into ticks."""
    track = vlq(0) + b'\xff\x51\x03' + (500000).to_bytes(3, 'big')
    now = 0
    for t, data in sorted(events, key=lambda e: e[0]):
        tick = tick_of(t)
        track += vlq(tick - now) + bytes(data)
        now = tick
    track += vlq(0) + b'\xff\x2f\x00'
    header = b'MThd' + (6).to_bytes(4, 'big') + (0).to_bytes(2, 'big') + (1).to_bytes(2, 'big') + (480).to_bytes(2, 'big')
    return header + b'MTrk' + len(track).to_bytes(4, 'big') + track


def on(ch, n, v=100):
    return [0x90 | (ch - 1), n, v]


def off(ch, n):
    return [0x80 | (ch - 1), n, 0]


def cc(ch, c, v):
    return [0xB0 | (ch - 1), c, v]


def bend(ch, position):
    return [0xE0 | (ch - 1), position & 0x7F, position >> 7]


def program(ch, p):
    return [0xC0 | (ch - 1), p]
