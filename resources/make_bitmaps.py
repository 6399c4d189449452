#!/usr/bin/python3
"""Draws the editors' 23 bitmaps as 24-bit BMP files: the organ's (ids 101 to 121) and
the cabinet's (122 and 123).

Uses Debian's python3-pil and fonts-dejavu-core only. Run it from anywhere:
    resources/make_bitmaps.py            writes resources/bitmaps/bitmapNNN.bmp
    resources/make_bitmaps.py --preview  also writes a composed preview PNG

Every control's film strip is cut out of the very panel it sits on, drawn in
the same coordinates, so strips and panels meet without a seam. Everything is
drawn at four times the size and reduced with a box filter, which keeps crops
on whole pixels identical to the same region of the reduced panel.
"""
import math
import os
import sys

from PIL import Image, ImageDraw, ImageFont

S = 4  # supersampling factor
HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "bitmaps")
FONTS = "/usr/share/fonts/truetype/dejavu/"

KEY = (0, 255, 0)  # the knob strip's transparent colour, used nowhere else

DARK = (34, 31, 29)
DARK_EDGE = (70, 64, 57)
DARK_LINE = (92, 85, 76)
WELL = (18, 16, 15)
WELL_EDGE = (52, 47, 42)
LIGHT = (224, 214, 188)
LIGHT_EDGE = (168, 156, 128)
INK_LIGHT = (232, 224, 204)
INK_DARK = (46, 40, 34)
ORANGE = (255, 138, 20)
ORANGE_DARK = (176, 82, 0)
AMBER = (255, 170, 60)

_fonts = {}


def font(size, face="DejaVuSansCondensed-Bold"):
    key = (face, size)
    if key not in _fonts:
        _fonts[key] = ImageFont.truetype(FONTS + face + ".ttf", int(round(size * S)))
    return _fonts[key]


class Canvas:
    """Draws in 1x coordinates onto an image held at S times the size; (ox, oy)
    is the 1x position of the image's top-left corner."""

    def __init__(self, w, h, fill, ox=0, oy=0, image=None):
        self.img = image if image is not None else Image.new("RGB", (w * S, h * S), fill)
        self.d = ImageDraw.Draw(self.img)
        self.ox, self.oy = ox, oy

    def p(self, x, y):
        return ((x - self.ox) * S, (y - self.oy) * S)

    def box(self, l, t, r, b):
        x0, y0 = self.p(l, t)
        x1, y1 = self.p(r, b)
        return [x0, y0, x1 - 1, y1 - 1]

    def rect(self, l, t, r, b, fill=None, outline=None, width=1.0, radius=0.0):
        self.d.rounded_rectangle(self.box(l, t, r, b), radius=radius * S, fill=fill, outline=outline,
                                 width=max(1, int(round(width * S))))

    def ellipse(self, cx, cy, r, fill=None, outline=None, width=1.0):
        self.d.ellipse(self.box(cx - r, cy - r, cx + r, cy + r), fill=fill, outline=outline,
                       width=max(1, int(round(width * S))))

    def line(self, pts, fill, width=1.0):
        self.d.line([self.p(x, y) for x, y in pts], fill=fill, width=max(1, int(round(width * S))))

    def poly(self, pts, fill, outline=None):
        self.d.polygon([self.p(x, y) for x, y in pts], fill=fill, outline=outline)

    def text(self, x, y, s, size, fill, anchor="mm", face="DejaVuSansCondensed-Bold", spacing=0.0):
        if spacing:
            f = font(size, face)
            widths = [f.getlength(c) / S for c in s]
            total = sum(widths) + spacing * (len(s) - 1)
            cx = x - total / 2 if anchor[0] == "m" else x
            for c, w in zip(s, widths):
                self.d.text(self.p(cx, y), c, font=f, fill=fill, anchor="l" + anchor[1])
                cx += w + spacing
            return
        self.d.text(self.p(x, y), s, font=font(size, face), fill=fill, anchor=anchor)

    def gradient(self, l, t, r, b, top, bottom):
        x0, y0 = self.p(l, t)
        x1, y1 = self.p(r, b)
        for y in range(int(y0), int(y1)):
            a = (y - y0) / max(1, (y1 - y0 - 1))
            c = tuple(int(round(top[i] + (bottom[i] - top[i]) * a)) for i in range(3))
            self.d.line([(x0, y), (x1 - 1, y)], fill=c)

    def crop(self, l, t, r, b):
        x0, y0 = self.p(l, t)
        x1, y1 = self.p(r, b)
        return Canvas(0, 0, None, l, t, self.img.crop((int(x0), int(y0), int(x1), int(y1))))

    def reduced(self):
        w, h = self.img.size
        return self.img.resize((w // S, h // S), Image.BOX)


def screw(c, x, y, r=3.2):
    c.ellipse(x, y, r, fill=(150, 146, 138), outline=(60, 56, 50), width=0.6)
    c.line([(x - r * 0.6, y - r * 0.6), (x + r * 0.6, y + r * 0.6)], fill=(70, 66, 60), width=0.8)


def heading(c, x0, x1, y, s, ink, rule):
    """A section heading centred between x0 and x1 with rules to each side."""
    f = font(8.5, "DejaVuSans-Bold")
    w = f.getlength(s) / S + 1.6 * (len(s) - 1)
    cx = (x0 + x1) / 2
    c.text(cx, y, s, 8.5, ink, face="DejaVuSans-Bold", spacing=1.6)
    c.line([(x0 + 6, y), (cx - w / 2 - 6, y)], fill=rule, width=0.8)
    c.line([(cx + w / 2 + 6, y), (x1 - 6, y)], fill=rule, width=0.8)


def section(c, l, t, r, b, fill, edge, title, ink):
    c.rect(l, t, r, b, fill=fill, outline=edge, width=1.0, radius=5)
    heading(c, l, r, t + 10, title, ink, edge)


def knob_scale(c, x, y, ink, ticks=11):
    """Tick marks around a 33 x 33 knob whose top-left corner is (x, y)."""
    cx, cy = x + 16.5, y + 16.5
    for i in range(ticks):
        a = math.radians(-150 + 300 * i / (ticks - 1))
        r0, r1 = (19.0, 23.0) if i % 5 == 0 else (19.5, 21.5)
        c.line([(cx + r0 * math.sin(a), cy - r0 * math.cos(a)), (cx + r1 * math.sin(a), cy - r1 * math.cos(a))],
               fill=ink, width=1.1 if i % 5 == 0 else 0.8)


def caption(c, x, y, lines, ink, size=7.5):
    for i, s in enumerate(lines):
        c.text(x, y + i * (size + 1.5), s, size, ink)


def knob_place(c, x, y, lines, ink):
    knob_scale(c, x, y, ink)
    caption(c, x + 16.5, y + 45, lines, ink)


# ---------------------------------------------------------------- switches --

def slot_track(c, l, t, r, b):
    """The recessed track a mode switch's arrow runs in."""
    c.rect(l, t, r, b, fill=WELL, outline=WELL_EDGE, width=0.8, radius=(r - l) / 2)


def arrow_right(c, x, y, fill=ORANGE):
    c.poly([(x - 5.5, y - 5), (x + 4, y), (x - 5.5, y + 5)], fill=fill, outline=ORANGE_DARK)


def arrow_left(c, x, y, fill=ORANGE):
    c.poly([(x + 5.5, y - 5), (x - 4, y), (x + 5.5, y + 5)], fill=fill, outline=ORANGE_DARK)


def mode_slot(c, rect, labels, ink, state, text_x, size=7.5):
    """A vertical mode selector: a track at the left of rect with the arrow at
    position state (None: no arrow), its labels from text_x to the right."""
    l, t, r, b = rect
    n = len(labels)
    pitch = (b - t) / n
    slot_track(c, l + 3, t + 2, l + 13, b - 2)
    for k, lab in enumerate(labels):
        y = t + pitch * (k + 0.5)
        c.line([(l + 14.5, y), (l + 17.5, y)], fill=ink, width=0.9)
        lines = lab if isinstance(lab, tuple) else (lab,)
        y0 = y - (len(lines) - 1) * (size + 1) / 2
        for i, s in enumerate(lines):
            c.text(text_x, y0 + i * (size + 1), s, size, ink, anchor="lm")
    if state is not None:
        arrow_right(c, l + 8.5, t + pitch * (state + 0.5))


def on_off(c, x, y, lit, field):
    """LED over a slide lever in a 14 x 50 place; lever down means on."""
    cx = x + 7
    rim = (20, 18, 16) if field == DARK else (110, 100, 84)
    c.ellipse(cx, y + 7, 5.6, fill=rim)
    if lit:
        c.ellipse(cx, y + 7, 4.6, fill=(235, 30, 20))
        c.ellipse(cx - 1.3, y + 5.7, 1.6, fill=(255, 190, 170))
    else:
        c.ellipse(cx, y + 7, 4.6, fill=(78, 22, 18))
        c.ellipse(cx - 1.3, y + 5.7, 1.2, fill=(120, 60, 54))
    c.rect(x + 4, y + 16, x + 10, y + 48, fill=WELL, outline=rim, width=0.8, radius=3)
    ly = y + 34 if lit else y + 17
    c.rect(x + 1, ly, x + 13, ly + 13, fill=(205, 200, 190), outline=(60, 56, 52), width=0.8, radius=2)
    for i in range(3):
        c.line([(x + 3, ly + 4 + 2.5 * i), (x + 11, ly + 4 + 2.5 * i)], fill=(120, 116, 108), width=0.7)


def capsule(c, l, t, r, b, marks, left_state, right_state):
    """A harmonic capsule spanning two selectors side by side: marks down the
    middle, an arrow on the left edge (first selector), one on the right."""
    mid = (l + r) / 2
    c.rect(l + 1, t + 1, r - 1, b - 1, fill=(236, 228, 206), outline=(120, 108, 86), width=1.0, radius=12)
    c.line([(mid, t + 10), (mid, b - 10)], fill=(200, 190, 166), width=0.6)
    pitch = (b - t) / len(marks)
    for k, m in enumerate(marks):
        y = t + pitch * (k + 0.5)
        c.text(mid, y, m, 8.0, INK_DARK)
        c.line([(l + 14, y), (mid - 9, y)], fill=(160, 148, 124), width=0.7)
        c.line([(mid + 9, y), (r - 14, y)], fill=(160, 148, 124), width=0.7)
    if left_state is not None:
        arrow_right(c, l + 8, t + pitch * (left_state + 0.5))
    if right_state is not None:
        arrow_left(c, r - 8, t + pitch * (right_state + 0.5))


# --------------------------------------------------------------- drawbars --

DRAWBAR_COLOURS = {
    "brown": ((128, 66, 34), (164, 96, 58), (240, 228, 210)),
    "white": ((232, 226, 212), (250, 247, 240), (40, 34, 30)),
    "black": ((28, 27, 26), (78, 76, 72), (236, 230, 218)),
}

WELL_FIELD = (24, 22, 20)
BAR_TOP = 2.0      # handle top in frame 0
HANDLE_H = 28.0
MARK = 19.0        # shaft length per mark; one frame pulls a third of it


def drawbar_slot(c, x, y):
    """The well behind one drawbar: the part of a page the bar's strip covers."""
    c.rect(x, y, x + 28, y + 184, fill=WELL_FIELD)
    c.rect(x + 5, y, x + 23, y + 184, fill=(9, 8, 8), outline=(40, 37, 33), width=0.7, radius=2)


def drawbar(c, x, y, colour, frame):
    body, shine, ink = DRAWBAR_COLOURS[colour]
    top = y + BAR_TOP + frame * MARK / 3
    # The shaft comes out of the panel at the top of the well.
    c.rect(x + 7, y, x + 21, top + 4, fill=body)
    c.rect(x + 7, y, x + 9, top + 4, fill=shine)
    for k in range(1, 9):
        y1 = top - MARK * (k - 1)
        y0 = y1 - MARK
        if y1 <= y:
            break
        if y0 > y:
            c.line([(x + 7, y0), (x + 21, y0)], fill=ink, width=0.8)
        if (y0 + y1) / 2 > y + 4:
            c.text(x + 14.2, (y0 + y1) / 2, str(k), 9.0, ink, face="DejaVuSans-Bold")
    # Shadow of the panel edge over the shaft.
    c.rect(x + 5, y, x + 23, y + 2, fill=(4, 4, 4))
    # Handle.
    c.rect(x + 2, top, x + 26, top + HANDLE_H, fill=body, outline=(10, 9, 8), width=0.8, radius=5)
    c.rect(x + 4, top + 2, x + 24, top + 8, fill=shine, radius=3)
    c.line([(x + 6, top + 19), (x + 22, top + 19)], fill=ink, width=0.8)
    c.line([(x + 6, top + 22), (x + 22, top + 22)], fill=ink, width=0.8)


# ------------------------------------------------------------------ knob ---

def knob_frame(k, frames=63):
    """One 33 x 33 knob frame; outside the knob is the exact key colour."""
    n = 33 * S * 2
    sc = n / 33.0
    art = Image.new("RGB", (n, n), (0, 0, 0))
    mask = Image.new("L", (n, n), 0)
    d = ImageDraw.Draw(art)
    m = ImageDraw.Draw(mask)
    cx = cy = 16.5 * sc

    def circ(draw, r, fill):
        draw.ellipse([cx - r * sc, cy - r * sc, cx + r * sc - 1, cy + r * sc - 1], fill=fill)

    circ(m, 15.8, 255)
    circ(d, 15.8, (8, 8, 8))
    # Fluted skirt: alternating ridges.
    for i in range(36):
        a = 2 * math.pi * i / 36
        shade = 40 if i % 2 else 22
        d.line([(cx + 12.5 * sc * math.sin(a), cy - 12.5 * sc * math.cos(a)),
                (cx + 15.4 * sc * math.sin(a), cy - 15.4 * sc * math.cos(a))],
               fill=(shade, shade, shade), width=int(sc * 1.2))
    circ(d, 12.2, (30, 30, 30))
    # Silver cap, lit from the upper left.
    for i in range(40):
        r = 10.2 * (1 - i / 40)
        v = int(150 + 95 * i / 40)
        off = 2.2 * i / 40
        d.ellipse([cx - off * sc - r * sc, cy - off * sc - r * sc, cx - off * sc + r * sc, cy - off * sc + r * sc],
                  fill=(v, v, int(v * 0.98)))
    a = math.radians(-150 + 300 * k / (frames - 1))
    sx, sy = math.sin(a), -math.cos(a)
    d.line([(cx + 2.5 * sc * sx, cy + 2.5 * sc * sy), (cx + 10 * sc * sx, cy + 10 * sc * sy)],
           fill=(30, 28, 26), width=int(sc * 1.6))
    d.line([(cx + 11.5 * sc * sx, cy + 11.5 * sc * sy), (cx + 15.3 * sc * sx, cy + 15.3 * sc * sy)],
           fill=(250, 248, 240), width=int(sc * 2.0))
    art = art.resize((33, 33), Image.BOX)
    cover = mask.resize((33, 33), Image.BOX)
    out = Image.new("RGB", (33, 33), KEY)
    pa, pc, po = art.load(), cover.load(), out.load()
    for yy in range(33):
        for xx in range(33):
            a8 = pc[xx, yy]
            if a8 >= 128:  # a hard edge: no pixel mixes the key into the knob
                po[xx, yy] = tuple(min(255, int(round(v * 255 / a8))) for v in pa[xx, yy])
    return out


# ------------------------------------------------------------------ panels --

VIB_LABELS = ["OFF", ("PHASER", "8 STAGE"), ("PHASER", "12 STAGE"), ("DELAY", "LINE")]
WHEEL_LABELS = ["91 WHEELS", "6 K EQUAL", "10 K EQUAL", "FULL EQUAL", "FULL EXP"]
PERC_LABELS = ["POLY", "MONO", ("HIGH", "NOTE"), ("SINGLE", "TRIGGER")]
MANUAL_MARKS = ["S1", "S3", "H1", "H2", "H3", "H4", "H5", "H6", "H8"]
PEDAL_MARKS = MANUAL_MARKS[:6]

VIB_RECT = (27, 24, 60, 128)
WHEEL_RECT = (41, 26, 81, 130)
PERC_RECT = (320, 111, 356, 215)


def panel_field(c, w, h, light_from):
    c.gradient(0, 0, w, h, (40, 37, 34), (28, 26, 24))
    c.rect(light_from, 0, w, h, fill=LIGHT)
    c.gradient(light_from, 0, w, 3, (246, 240, 222), LIGHT)
    c.line([(light_from, 0), (light_from, h)], fill=LIGHT_EDGE, width=1.2)
    c.line([(0, h - 1), (w, h - 1)], fill=(12, 11, 10), width=1.0)


def manual_panel(vib_state=None):
    c = Canvas(620, 145, DARK)
    panel_field(c, 620, 145, 372)
    section(c, 8, 4, 364, 138, None, DARK_LINE, "VIBRATO / PHASER", INK_LIGHT)
    mode_slot(c, VIB_RECT, VIB_LABELS, INK_LIGHT, vib_state, VIB_RECT[0] + 22)
    for x, s in ((110, "MIX"), (175, "SPEED"), (240, "DEPTH"), (305, "DELAY")):
        knob_place(c, x, 60, [s], INK_LIGHT)
    section(c, 380, 4, 612, 138, None, LIGHT_EDGE, "CLICK", INK_DARK)
    knob_place(c, 406, 60, ["ATT/RELEASE", "TIME"], INK_DARK)
    knob_place(c, 471, 60, ["CARRIER"], INK_DARK)
    knob_place(c, 536, 60, ["AUX"], INK_DARK)
    for x, y in ((4, 4), (4, 140), (616, 4), (616, 140)):
        screw(c, x, y, 2.4)
    return c


def global_panel(wheel_state=None, crossover=None):
    c = Canvas(620, 145, DARK)
    panel_field(c, 620, 145, 384)
    section(c, 8, 4, 376, 138, None, DARK_LINE, "GLOBAL", INK_LIGHT)
    mode_slot(c, WHEEL_RECT, WHEEL_LABELS, INK_LIGHT, wheel_state, WHEEL_RECT[0] + 22)
    knob_place(c, 190, 60, ["DRAWBAR", "HIGH FREQ TRIM"], INK_LIGHT)
    knob_place(c, 306, 60, ["MASTER", "TUNE"], INK_LIGHT)
    section(c, 392, 4, 612, 138, None, LIGHT_EDGE, "CROSSOVER OUT", INK_DARK)
    c.text(500, 66, "OFF", 7.0, INK_DARK, anchor="lm")
    c.text(500, 92, "ON", 7.0, INK_DARK, anchor="lm")
    if crossover is not None:
        on_off(c, 480, 49, crossover, LIGHT)
    knob_place(c, 536, 60, ["FREQUENCY"], INK_DARK)
    for x, y in ((4, 4), (4, 140), (616, 4), (616, 140)):
        screw(c, x, y, 2.4)
    return c


def page_field(c):
    c.gradient(0, 0, 620, 244, (38, 35, 32), (27, 25, 23))
    c.rect(560, 0, 620, 244, fill=LIGHT)
    c.line([(560, 0), (560, 244)], fill=LIGHT_EDGE, width=1.2)
    c.line([(0, 0), (620, 0)], fill=(12, 11, 10), width=1.0)


def drawbar_well(c, count):
    right = 14 + 32 * (count - 1) + 28 + 8
    c.rect(6, 30, right, 248, fill=WELL_FIELD, outline=WELL_EDGE, width=1.2, radius=6)
    for n in range(count):
        x = 14 + 32 * n
        c.text(x + 14, 44, MANUAL_MARKS[n], 9.5, INK_LIGHT, face="DejaVuSans-Bold")
        drawbar_slot(c, x, 59)


def manual_page(perc_state=None, v1=None, v2=None):
    c = Canvas(620, 244, DARK)
    page_field(c)
    drawbar_well(c, 9)
    section(c, 312, 6, 552, 240, None, DARK_LINE, "PERCUSSION", INK_LIGHT)
    mode_slot(c, PERC_RECT, PERC_LABELS, INK_LIGHT, perc_state, PERC_RECT[0] + 21, size=7.0)
    capsule(c, 435, 36, 493, 233, MANUAL_MARKS, v1, v2)
    c.text(411.5, 98, "VOICE 1", 8.0, INK_LIGHT)
    c.text(514.5, 98, "VOICE 2", 8.0, INK_LIGHT)
    for x in (395, 498):
        knob_place(c, x, 121, [], INK_LIGHT)
        caption(c, x + 16.5, 162, ["LEVEL"], INK_LIGHT)
        knob_place(c, x, 187, ["DECAY"], INK_LIGHT)
    caption(c, 586, 76, ["VELOCITY", "SENS"], INK_DARK, 7.0)
    caption(c, 586, 110, ["CLICK"], INK_DARK, 7.0)
    knob_place(c, 570, 187, ["LEVEL"], INK_DARK)
    return c


PEDAL_PAIRS = ((265, 225, 328), (445, 405, 508))  # capsule left, left knobs, right knobs


def pedal_page(states=(None, None, None, None)):
    c = Canvas(620, 244, DARK)
    page_field(c)
    drawbar_well(c, 6)
    section(c, 216, 6, 552, 240, None, DARK_LINE, "PERCUSSION", INK_LIGHT)
    for p, (cl, kl, kr) in enumerate(PEDAL_PAIRS):
        capsule(c, cl, 85, cl + 58, 204, PEDAL_MARKS, states[2 * p], states[2 * p + 1])
        for v, x in ((2 * p + 1, kl), (2 * p + 2, kr)):
            c.text(x + 16.5, 106, "VOICE %d" % v, 8.0, INK_LIGHT)
            knob_place(c, x, 121, [], INK_LIGHT)
            caption(c, x + 16.5, 162, ["LEVEL"], INK_LIGHT)
            knob_place(c, x, 187, ["DECAY"], INK_LIGHT)
    caption(c, 586, 76, ["VELOCITY", "SENS"], INK_DARK, 7.0)
    knob_place(c, 570, 121, [], INK_DARK)
    caption(c, 586, 162, ["PEDAL", "ATT/REL", "TIME"], INK_DARK, 7.0)
    return c


# -------------------------------------------------------------- tab rows ---

def tab_row(c, l, t, r, b, names, lit):
    w = (r - l) / len(names)
    for k, s in enumerate(names):
        x0, x1 = l + w * k + 1, l + w * (k + 1) - 1
        if k == lit:
            c.rect(x0, t + 1, x1, b - 1, fill=AMBER, outline=(120, 60, 0), width=0.8, radius=4)
            c.gradient(x0 + 2, t + 2, x1 - 2, t + 7, (255, 214, 150), AMBER)
            ink = (50, 26, 0)
        else:
            c.rect(x0, t + 1, x1, b - 1, fill=(62, 58, 54), outline=(16, 15, 14), width=0.8, radius=4)
            c.gradient(x0 + 2, t + 2, x1 - 2, t + 7, (92, 88, 82), (62, 58, 54))
            ink = (196, 188, 172)
        c.text((x0 + x1) / 2, (t + b) / 2 + 0.5, s, 8.0, ink, face="DejaVuSans-Bold", spacing=0.6)


PAGE_TABS = (13, 172, 179, 192)
PANEL_TABS = (498, 157, 606, 177)


def grille(c, l, t, r, b):
    c.rect(l, t, r, b, fill=(22, 20, 19), outline=(64, 60, 55), width=0.8, radius=3)
    y = t + 3
    while y < b - 2:
        x = l + 3 + (1.5 if int((y - t) / 3) % 2 else 0)
        while x < r - 2:
            c.ellipse(x, y, 0.8, fill=(70, 66, 60))
            x += 3
        y += 3


def background():
    c = Canvas(620, 440, DARK)
    c.gradient(0, 0, 620, 145, (40, 37, 34), (28, 26, 24))
    c.gradient(0, 196, 620, 440, (38, 35, 32), (27, 25, 23))
    # The strip between the panel band and the page band.
    c.gradient(0, 145, 620, 196, (58, 54, 50), (36, 33, 31))
    c.line([(0, 145.5), (620, 145.5)], fill=(150, 144, 134), width=1.0)
    c.line([(0, 195.5), (620, 195.5)], fill=(10, 9, 8), width=1.0)
    grille(c, 13, 150, 179, 168)
    grille(c, 186, 150, 206, 192)
    grille(c, 474, 150, 494, 192)
    grille(c, 498, 181, 606, 192)
    # Title plate with the logo.
    c.rect(212, 150, 468, 192, fill=(170, 166, 158), outline=(70, 66, 60), width=1.0, radius=5)
    c.gradient(214, 152, 466, 190, (214, 210, 202), (150, 146, 138))
    for y in range(153, 190, 2):
        c.line([(216, y), (464, y)], fill=(186, 182, 174), width=0.4)
    screw(c, 220, 171)
    screw(c, 460, 171)
    for i, hgt in enumerate((16, 24, 12, 20)):
        x = 246 + 6 * i
        c.rect(x, 181 - hgt, x + 4, 181, fill=(ORANGE if i == 1 else (70, 52, 40)), radius=1.5)
    c.text(352, 166, "VARNOXEL", 18.0, (40, 36, 32), face="DejaVuSans-Bold", spacing=2.4)
    c.text(352, 183, "TWO CHANNEL DRAWBAR ORGAN", 6.5, (62, 56, 50), face="DejaVuSans-Bold", spacing=1.0)
    # Painted, unlit tabs under the two tab switches.
    tab_row(c, *PAGE_TABS, ("UPPER", "LOWER", "PEDAL"), None)
    tab_row(c, *PANEL_TABS, ("MANUAL", "GLOBAL"), None)
    return c


# ----------------------------------------------------------- the cabinet ---
# The cabinet's window: one bitmap for the whole face (122) and the film strip
# of its speed switch (123). Coordinates here are the ones of
# rotary_editor/rotary_layout.h.

SPEED_RECT = (20, 74, 53, 152)
SPEED_LABELS = ["STOP", "SLOW", "FAST"]
ROTOR_KNOBS = (148, 196, 244, 292, 340)
ROTOR_CAPTIONS = (["SLOW"], ["FAST"], ["SPIN", "UP"], ["SPIN", "DOWN"], ["LEVEL"])
RIGHT_KNOBS = (414, 488, 562)


def rotary_face(speed_state=None):
    c = Canvas(620, 330, DARK)
    c.gradient(0, 0, 620, 46, (58, 54, 50), (36, 33, 31))
    c.gradient(0, 46, 620, 330, (40, 37, 34), (28, 26, 24))
    c.rect(392, 46, 620, 330, fill=LIGHT)
    c.gradient(392, 46, 620, 49, (246, 240, 222), LIGHT)
    c.line([(392, 46), (392, 330)], fill=LIGHT_EDGE, width=1.2)
    c.line([(0, 45.5), (620, 45.5)], fill=(10, 9, 8), width=1.0)
    grille(c, 10, 8, 176, 38)
    grille(c, 444, 8, 610, 38)
    # Title plate with the logo, as on the organ.
    c.rect(184, 5, 436, 41, fill=(170, 166, 158), outline=(70, 66, 60), width=1.0, radius=5)
    c.gradient(186, 7, 434, 39, (214, 210, 202), (150, 146, 138))
    for y in range(8, 39, 2):
        c.line([(188, y), (432, y)], fill=(186, 182, 174), width=0.4)
    screw(c, 192, 23)
    screw(c, 428, 23)
    for i, hgt in enumerate((12, 20, 9, 16)):
        x = 208 + 6 * i
        c.rect(x, 33 - hgt, x + 4, 33, fill=(ORANGE if i == 1 else (70, 52, 40)), radius=1.5)
    c.text(324, 18, "VARNOXEL ROTARY", 13.0, (40, 36, 32), face="DejaVuSans-Bold", spacing=1.6)
    c.text(324, 33, "ROTATING SPEAKER CABINET", 6.5, (62, 56, 50), face="DejaVuSans-Bold", spacing=1.0)

    section(c, 8, 52, 128, 186, None, DARK_LINE, "SPEED", INK_LIGHT)
    mode_slot(c, SPEED_RECT, SPEED_LABELS, INK_LIGHT, speed_state, SPEED_RECT[0] + 22)
    caption(c, 103, 146, ["BYPASS"], INK_LIGHT, 7.0)
    section(c, 8, 192, 128, 326, None, DARK_LINE, "MIDI", INK_LIGHT)
    knob_place(c, 16, 224, ["SPEED", "CC"], INK_LIGHT)
    knob_place(c, 62, 224, ["SWITCH", "CC"], INK_LIGHT)
    caption(c, 113, 286, ["TOGGLE"], INK_LIGHT, 6.5)
    for top, title in ((52, "HORN"), (192, "DRUM")):
        section(c, 136, top, 386, top + 134, None, DARK_LINE, title, INK_LIGHT)
        for x, lines in zip(ROTOR_KNOBS, ROTOR_CAPTIONS):
            knob_place(c, x, top + 32, lines, INK_LIGHT)
    section(c, 398, 52, 612, 186, None, LIGHT_EDGE, "CABINET", INK_DARK)
    for x, lines in zip(RIGHT_KNOBS, (["MIC", "DISTANCE"], ["MIC ANGLE", "WIDTH"], ["BRAKE", "ANGLE"])):
        knob_place(c, x, 84, lines, INK_DARK)
    section(c, 398, 192, 612, 326, None, LIGHT_EDGE, "PREAMP", INK_DARK)
    for x, lines in zip(RIGHT_KNOBS, (["DRIVE"], ["BIAS"], ["OUTPUT", "LEVEL"])):
        knob_place(c, x, 224, lines, INK_DARK)
    return c


# ----------------------------------------------------------------- output ---

def strip(frames):
    w, h = frames[0].size
    out = Image.new("RGB", (w, h * len(frames)))
    for k, f in enumerate(frames):
        out.paste(f, (0, h * k))
    return out


def cut(canvas, rect):
    return canvas.crop(*rect).reduced()


def switch_strip(scene, rect, n):
    return strip([cut(scene(k), rect) for k in range(n)])


def on_off_strip(field):
    frames = []
    for lit in (False, True):
        c = Canvas(14, 50, field)
        on_off(c, 0, 0, lit, field)
        frames.append(c.reduced())
    return strip(frames)


def drawbar_strip(colour):
    frames = []
    for f in range(25):
        c = Canvas(28, 184, WELL_FIELD)
        drawbar_slot(c, 0, 0)
        drawbar(c, 0, 0, colour, f)
        frames.append(c.reduced())
    return strip(frames)


def tab_strip(rect, names):
    frames = []
    for k in range(len(names)):
        l, t, r, b = rect
        c = Canvas(r - l, b - t, DARK, l, t)
        c.gradient(l, t, r, b, (58, 54, 50), (36, 33, 31))
        tab_row(c, l, t, r, b, names, k)
        frames.append(c.reduced())
    return strip(frames)


def capsule_strips(scene_left, scene_right, rect_left, rect_right, n):
    left = strip([cut(scene_left(k), rect_left) for k in range(n)])
    right = strip([cut(scene_right(k), rect_right) for k in range(n)])
    return left, right


def build():
    b = {}
    b[101] = background().reduced()
    b[102] = tab_strip(PANEL_TABS, ("MANUAL", "GLOBAL"))
    b[103] = tab_strip(PAGE_TABS, ("UPPER", "LOWER", "PEDAL"))
    b[104] = manual_panel().reduced()
    b[105] = global_panel().reduced()
    b[106] = switch_strip(lambda k: global_panel(wheel_state=k), WHEEL_RECT, 5)
    b[107] = on_off_strip(DARK)
    b[108] = on_off_strip(LIGHT)
    b[109] = manual_page().reduced()
    b[110] = pedal_page().reduced()
    b[111] = drawbar_strip("brown")
    b[112] = drawbar_strip("brown")
    b[113] = drawbar_strip("white")
    b[114] = drawbar_strip("black")
    b[115], b[116] = capsule_strips(lambda k: manual_page(v1=k), lambda k: manual_page(v2=k),
                                    (435, 36, 464, 233), (464, 36, 493, 233), 9)
    b[117] = switch_strip(lambda k: manual_page(perc_state=k), PERC_RECT, 4)
    b[118], b[119] = capsule_strips(lambda k: pedal_page((k, None, None, None)),
                                    lambda k: pedal_page((None, k, None, None)),
                                    (265, 85, 294, 204), (294, 85, 323, 204), 6)
    b[120] = strip([knob_frame(k) for k in range(63)])
    b[121] = switch_strip(lambda k: manual_panel(vib_state=k), VIB_RECT, 4)
    b[122] = rotary_face().reduced()
    b[123] = switch_strip(lambda k: rotary_face(speed_state=k), SPEED_RECT, 3)
    return b


# Sizes and frame counts the editor relies on.
EXPECTED = {
    101: (620, 440), 102: (108, 40), 103: (166, 60), 104: (620, 145), 105: (620, 145),
    106: (40, 520), 107: (14, 100), 108: (14, 100), 109: (620, 244), 110: (620, 244),
    111: (28, 4600), 112: (28, 4600), 113: (28, 4600), 114: (28, 4600), 115: (29, 1773),
    116: (29, 1773), 117: (36, 416), 118: (29, 714), 119: (29, 714), 120: (33, 2079), 121: (33, 416),
    122: (620, 330), 123: (33, 234),
}


def main():
    bitmaps = build()
    os.makedirs(OUT, exist_ok=True)
    for i, img in sorted(bitmaps.items()):
        assert img.size == EXPECTED[i], (i, img.size)
        if i != 120:
            assert KEY not in {c for _, c in img.getcolors(1 << 24)}, "key colour in bitmap %d" % i
        img.save(os.path.join(OUT, "bitmap%d.bmp" % i), "BMP")
    if "--preview" in sys.argv:
        prev = bitmaps[101].copy()
        prev.paste(bitmaps[104], (0, 0))
        prev.paste(bitmaps[109], (0, 196))
        prev.save(os.path.join(HERE, "preview.png"))
        bitmaps[122].save(os.path.join(HERE, "preview_rotary.png"))


if __name__ == "__main__":
    main()
