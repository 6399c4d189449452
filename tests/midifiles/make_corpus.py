#!/usr/bin/env python3
# Writes the render tool's corpus of MIDI files into the folder given: the
# shapes other programs write (formats 0, 1 and 2, SMPTE time, running status
# across meta and system-exclusive events, an RMID wrapper, an end-of-track
# after the last note) and the losses the tool reports (notes on every
# channel, controllers and pressure the organ does not use, program changes,
# outputs above full scale).
import os
import sys


def vlq(n):
    out = [n & 0x7F]
    n >>= 7
    while n:
        out.insert(0, 0x80 | (n & 0x7F))
        n >>= 7
    return bytes(out)


def track(events, end_delta=0):
    """events: (delta ticks, bytes) in order; ends with an end-of-track end_delta after the last."""
    body = b''.join(vlq(d) + bytes(data) for d, data in events)
    body += vlq(end_delta) + b'\xff\x2f\x00'
    return b'MTrk' + len(body).to_bytes(4, 'big') + body


def smf(fmt, division, tracks):
    return (b'MThd' + (6).to_bytes(4, 'big') + fmt.to_bytes(2, 'big') + len(tracks).to_bytes(2, 'big') +
            division.to_bytes(2, 'big') + b''.join(tracks))


def rmid(data):
    chunk = b'data' + len(data).to_bytes(4, 'little') + data + (b'\0' if len(data) % 2 else b'')
    info = b'LIST' + (5).to_bytes(4, 'little') + b'INFO!' + b'\0'
    body = b'RMID' + info + chunk
    return b'RIFF' + len(body).to_bytes(4, 'little') + body


TEMPO = [0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20]  # 500000 us a quarter: 120 beats per minute


def on(ch, n, v=100):
    return [0x90 | (ch - 1), n, v]


def off(ch, n):
    return [0x80 | (ch - 1), n, 0x40]


def cc(ch, c, v):
    return [0xB0 | (ch - 1), c, v]


def chord(ch, notes, length):
    """A chord held for length ticks, as (delta, bytes) events."""
    return [(0, on(ch, n)) for n in notes] + [(length if i == 0 else 0, off(ch, n)) for i, n in enumerate(notes)]


# 96 ticks a quarter, half a second.
upper_line = [(0, TEMPO), (0, cc(1, 7, 100))] + chord(1, [60, 64, 67], 96) + chord(1, [62, 65, 69], 96)
format0 = smf(0, 96, [track(upper_line + chord(2, [48, 55], 96) + chord(3, [36], 96))])

format1 = smf(1, 96, [
    track([(0, TEMPO), (192, [0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40])]),
    track(chord(1, [72, 76], 96) + chord(1, [74, 77], 192)),
    track(chord(2, [52, 55, 59], 288)),
    track(chord(3, [36], 144) + chord(3, [43], 144)),
    # A drum track: channel 10, which no division takes by default.
    track([(0, cc(10, 7, 120))] + chord(10, [36, 42], 48) + chord(10, [38, 42], 48)),
])

format2 = smf(2, 96, [track(chord(1, [60], 96)), track(chord(1, [64], 96))])

# 25 frames of 40 ticks a second: a millisecond a tick.
smpte = smf(0, 0xE728, [track(chord(1, [60, 67], 250) + chord(3, [36], 250))])

# Running status continued after a text event and a system-exclusive
# message, as common writers do; the second message in two packets.
running = smf(0, 96, [track([
    (0, TEMPO), (0, [0x90, 60, 100]), (0, [0xFF, 0x01, 0x02, ord('h'), ord('i')]), (0, [64, 100]),
    (0, [0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7]), (0, [67, 100]),
    (96, [0xF0, 0x02, 0x43, 0x10]), (0, [0xF7, 0x02, 0x4C, 0xF7]), (0, [60, 0]), (0, [64, 0]), (0, [67, 0]),
])])

# The last note ends at half a second, the track a second later; one note
# is never released and the damper stays down.
end_after = smf(0, 96, [track([(0, TEMPO), (0, cc(1, 64, 127))] + chord(1, [60], 96) + [(0, on(1, 67))],
                              end_delta=192)])

# A note on each of the 16 channels, a controller the organ does not use
# (pan, reverb) and pressure on each, and program changes on the first.
every = [(0, TEMPO), (0, [0xC0, 4]), (0, [0xC0, 40])]
for ch in range(1, 17):
    every += [(0, cc(ch, 10, 64)), (0, cc(ch, 91, 40)), (0, on(ch, 47 + ch)), (24, [0xD0 | (ch - 1), 64])]
every += [(96, off(ch, 47 + ch)) if ch == 1 else (0, off(ch, 47 + ch)) for ch in range(1, 17)]
every_channel = smf(0, 96, [track(every)])

# Full chords on both manuals and the pedals under the damper: the outputs
# go above full scale.
overs_events = [(0, TEMPO), (0, cc(1, 64, 127))]
CHORDS = ((1, list(range(60, 96, 3))), (2, list(range(36, 72, 3))), (3, [36, 43]))
for ch, notes in CHORDS:
    overs_events += [(0, on(ch, n, 127)) for n in notes]
overs_events += [(192, cc(1, 64, 0))]
for ch, notes in CHORDS:
    overs_events += [(0, off(ch, n)) for n in notes]
overs = smf(0, 96, [track(overs_events)])

files = {
    'format0.mid': format0,
    'format1.mid': format1,
    'format2.mid': format2,
    'smpte.mid': smpte,
    'running_status.mid': running,
    'wrapped.rmi': rmid(format0),
    'end_after_notes.mid': end_after,
    'every_channel.mid': every_channel,
    'overs.mid': overs,
    'truncated.mid': format1[:60],
}
# A configuration that puts the upper and lower manuals on channel 10: the
# organ settles them on 10 and 11, the pedals stay on 3.
files['drums_upper.tcv'] = b'# the drum channel plays the manuals\nUprChnl 10\nlwrchnl 10.7\n'

out = sys.argv[1]
os.makedirs(out, exist_ok=True)
for name, data in files.items():
    with open(os.path.join(out, name), 'wb') as f:
        f.write(data)
