"""Drawing kit shared by every picture of the game: palette, shapes, materials and text.

Everything is drawn with cairo in a coordinate space of the picture's own pixels, so one
drawing serves the phone size and the tablet ("@2x") size alike: a drawer is told its
width and height and scales its details to them. Randomness is always seeded from the
picture's name, so the same sources give the same pixels.
"""

import json
import math
import os
import random
import zlib

import cairo

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))

# A warm cartoon palette: (r, g, b) from 0 to 1.
def rgb(hexcode, alpha=None):
    hexcode = hexcode.lstrip("#")
    c = tuple(int(hexcode[i:i + 2], 16) / 255 for i in (0, 2, 4))
    return c if alpha is None else c + (alpha,)


INK = rgb("4a2a12")          # the soft brown of every outline
WOOD = (rgb("f2c27b"), rgb("d9954c"), rgb("9c5d2a"))
ICE = (rgb("e9fbff"), rgb("9fe0f7"), rgb("4a9cc7"))
METAL = (rgb("eef1f5"), rgb("a7b0bc"), rgb("56606d"))
STONE = (rgb("cfc6b8"), rgb("9d9282"), rgb("5f564a"))
GLASS = rgb("d8f3ff")
WATER = rgb("3aa6e0")
FISH = (rgb("ffb347"), rgb("ff7f2a"), rgb("c9501c"))
LEAF = (rgb("a8dc5b"), rgb("6fb43f"), rgb("3f7a26"))
GOLD = (rgb("fff07a"), rgb("ffcf3a"), rgb("d08a12"))
RED = (rgb("ff8a7a"), rgb("e8473a"), rgb("9c2418"))
SKY = (rgb("bfe9ff"), rgb("7cc8f0"))
TEXT_YELLOW = (250 / 255, 253 / 255, 1 / 255)
TEXT_BROWN = (93 / 255, 20 / 255, 0)
BUTTON_RED = (131 / 255, 20 / 255, 0)


def seeded(name):
    return random.Random(zlib.crc32(name.encode("utf-8")))


# ---------------------------------------------------------------- surfaces

def surface(w, h):
    s = cairo.ImageSurface(cairo.FORMAT_ARGB32, int(w), int(h))
    ctx = cairo.Context(s)
    ctx.set_line_join(cairo.LINE_JOIN_ROUND)
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    return s, ctx


def draw_scaled(ctx, w, h, dw, dh, fn):
    """Runs fn(ctx) in a space of dw x dh design units stretched over w x h pixels."""
    ctx.save()
    ctx.scale(w / dw, h / dh)
    fn(ctx)
    ctx.restore()


# ---------------------------------------------------------------- paths

def rounded_rect(ctx, x, y, w, h, r):
    r = max(0.0, min(r, w / 2, h / 2))
    ctx.new_sub_path()
    ctx.arc(x + w - r, y + r, r, -math.pi / 2, 0)
    ctx.arc(x + w - r, y + h - r, r, 0, math.pi / 2)
    ctx.arc(x + r, y + h - r, r, math.pi / 2, math.pi)
    ctx.arc(x + r, y + r, r, math.pi, 3 * math.pi / 2)
    ctx.close_path()


def star_path(ctx, cx, cy, r_out, r_in=None, points=5, turn=0.0):
    r_in = r_out * 0.48 if r_in is None else r_in
    for i in range(points * 2):
        a = -math.pi / 2 + turn + i * math.pi / points
        r = r_out if i % 2 == 0 else r_in
        (ctx.move_to if i == 0 else ctx.line_to)(cx + r * math.cos(a), cy + r * math.sin(a))
    ctx.close_path()


def polygon(ctx, points):
    ctx.move_to(*points[0])
    for p in points[1:]:
        ctx.line_to(*p)
    ctx.close_path()


def cloud_path(ctx, x, y, w, h, rng, puffs=6):
    """A cloud as a union of circles sitting on a flat-ish base."""
    base = y + h * 0.78
    ctx.new_sub_path()
    rounded_rect(ctx, x + w * 0.08, y + h * 0.45, w * 0.84, h * 0.45, h * 0.22)
    for i in range(puffs):
        t = (i + 0.5) / puffs
        r = h * (0.22 + 0.2 * math.sin(math.pi * t)) * rng.uniform(0.85, 1.15)
        cx = x + w * (0.12 + 0.76 * t)
        cy = base - r * rng.uniform(0.7, 1.05)
        ctx.new_sub_path()
        ctx.arc(cx, cy, r, 0, 2 * math.pi)


# ---------------------------------------------------------------- paint

def vgrad(y0, y1, *stops):
    g = cairo.LinearGradient(0, y0, 0, y1)
    n = len(stops)
    for i, c in enumerate(stops):
        g.add_color_stop_rgba(i / max(1, n - 1), *(c if len(c) == 4 else c + (1,)))
    return g


def hgrad(x0, x1, *stops):
    g = cairo.LinearGradient(x0, 0, x1, 0)
    n = len(stops)
    for i, c in enumerate(stops):
        g.add_color_stop_rgba(i / max(1, n - 1), *(c if len(c) == 4 else c + (1,)))
    return g


def rgrad(cx, cy, r, *stops):
    g = cairo.RadialGradient(cx, cy, 0, cx, cy, r)
    n = len(stops)
    for i, c in enumerate(stops):
        g.add_color_stop_rgba(i / max(1, n - 1), *(c if len(c) == 4 else c + (1,)))
    return g


def set_colour(ctx, c):
    if len(c) == 4:
        ctx.set_source_rgba(*c)
    else:
        ctx.set_source_rgb(*c)


def fill_stroke(ctx, fill, line=INK, width=2.0):
    """Fills the current path and strokes it with the soft brown outline."""
    if isinstance(fill, cairo.Pattern):
        ctx.set_source(fill)
    else:
        set_colour(ctx, fill)
    if width > 0:
        ctx.fill_preserve()
        set_colour(ctx, line)
        ctx.set_line_width(width)
        ctx.stroke()
    else:
        ctx.fill()


def line_width(w, h, k=1.0):
    return max(1.0, min(w, h) * 0.06 * k)


def shine(ctx, x, y, w, h, alpha=0.55):
    """A soft white highlight band along the top of a shape."""
    rounded_rect(ctx, x, y, w, h, h / 2)
    ctx.set_source(vgrad(y, y + h, (1, 1, 1, alpha), (1, 1, 1, 0)))
    ctx.fill()


# ---------------------------------------------------------------- materials

def wood(ctx, x, y, w, h, rng, radius=None, nails=True, tone=WOOD, lw=None):
    lw = lw or line_width(w, h)
    r = h * 0.22 if radius is None else radius
    rounded_rect(ctx, x + lw / 2, y + lw / 2, w - lw, h - lw, r)
    ctx.set_source(vgrad(y, y + h, tone[0], tone[1], tone[1], tone[2]))
    ctx.fill_preserve()
    ctx.save()
    ctx.clip_preserve()
    # Grain: long soft waves, a knot now and then.
    ctx.set_line_width(max(0.8, lw * 0.45))
    set_colour(ctx, tone[2] + (0.45,))
    lines = max(2, int(h / max(6.0, lw * 4)))
    for i in range(lines):
        gy = y + h * (i + 0.6) / (lines + 0.4)
        ctx.move_to(x, gy)
        k = rng.uniform(0.5, 1.5)
        steps = 12
        for s in range(1, steps + 1):
            gx = x + w * s / steps
            ctx.line_to(gx, gy + math.sin(s * k + i) * h * 0.03)
        ctx.stroke()
    if w > 3 * h:
        kx = x + w * rng.uniform(0.3, 0.7)
        ctx.save()
        ctx.translate(kx, y + h * 0.5)
        ctx.scale(h * 0.22, h * 0.12)
        ctx.arc(0, 0, 1, 0, 2 * math.pi)
        ctx.restore()
        ctx.stroke()
    ctx.restore()
    set_colour(ctx, INK)
    ctx.set_line_width(lw)
    ctx.stroke()
    shine(ctx, x + lw * 1.5, y + lw * 1.2, w - lw * 3, h * 0.22, 0.45)
    if nails:
        for nx in (x + h * 0.35, x + w - h * 0.35):
            for ny in ((y + h * 0.5,) if h < w * 0.6 else (y + h * 0.25, y + h * 0.75)):
                ctx.arc(nx, ny, max(0.8, h * 0.07), 0, 2 * math.pi)
                ctx.set_source(rgrad(nx - h * 0.02, ny - h * 0.02, h * 0.09, METAL[0], METAL[2]))
                ctx.fill()


def ice(ctx, x, y, w, h, rng, cracked=False):
    lw = line_width(w, h, 0.9)
    rounded_rect(ctx, x + lw / 2, y + lw / 2, w - lw, h - lw, min(w, h) * 0.18)
    ctx.set_source(vgrad(y, y + h, ICE[0] + (0.95,), ICE[1] + (0.9,), rgb("6cc3ea", 0.92)))
    ctx.fill_preserve()
    ctx.save()
    ctx.clip_preserve()
    # Facets: pale diagonal streaks.
    for i in range(3):
        sx = x + w * rng.uniform(0.1, 0.9)
        ctx.move_to(sx, y)
        ctx.line_to(sx + h * 0.5, y)
        ctx.line_to(sx - h * 0.2, y + h)
        ctx.line_to(sx - h * 0.55, y + h)
        ctx.close_path()
        ctx.set_source_rgba(1, 1, 1, 0.18)
        ctx.fill()
    if cracked:
        set_colour(ctx, (1, 1, 1, 0.9))
        ctx.set_line_width(lw * 0.6)
        cx, cy = x + w * 0.5, y + h * 0.5
        for a in range(5):
            ang = a * 1.3 + 0.4
            ctx.move_to(cx, cy)
            ctx.line_to(cx + math.cos(ang) * w * 0.3, cy + math.sin(ang) * h * 0.6)
        ctx.stroke()
    ctx.restore()
    set_colour(ctx, ICE[2])
    ctx.set_line_width(lw)
    ctx.stroke()
    shine(ctx, x + lw * 1.5, y + lw * 1.3, w - lw * 3, h * 0.26, 0.8)
    # A little sparkle.
    sx, sy = x + w * 0.82, y + h * 0.35
    star_path(ctx, sx, sy, min(w, h) * 0.16, min(w, h) * 0.04, 4)
    ctx.set_source_rgba(1, 1, 1, 0.95)
    ctx.fill()


def metal(ctx, x, y, w, h, radius=None, tone=METAL, bolts=True):
    lw = line_width(w, h, 0.9)
    r = min(w, h) * 0.2 if radius is None else radius
    rounded_rect(ctx, x + lw / 2, y + lw / 2, w - lw, h - lw, r)
    ctx.set_source(vgrad(y, y + h, tone[0], tone[1], tone[1], tone[2]))
    fill_stroke(ctx, ctx.get_source(), rgb("3a4049"), lw)
    shine(ctx, x + lw * 1.5, y + lw * 1.2, w - lw * 3, h * 0.25, 0.7)
    if bolts:
        s = min(w, h)
        for bx in (x + s * 0.3, x + w - s * 0.3):
            by = y + h / 2
            ctx.arc(bx, by, s * 0.09, 0, 2 * math.pi)
            ctx.set_source(rgrad(bx - s * 0.03, by - s * 0.03, s * 0.12, tone[0], tone[2]))
            ctx.fill()


def glass_ball(ctx, cx, cy, r, tint=rgb("5fbf6a"), alpha=0.85):
    ctx.arc(cx, cy, r, 0, 2 * math.pi)
    ctx.set_source(rgrad(cx - r * 0.3, cy - r * 0.3, r * 1.3, tint + (alpha * 0.6,), tint + (alpha,),
                         tuple(c * 0.55 for c in tint) + (alpha,)))
    fill_stroke(ctx, ctx.get_source(), rgb("1f4a28"), max(1.0, r * 0.1))


# ---------------------------------------------------------------- text

_FACES = None


def faces():
    global _FACES
    if _FACES is None:
        with open(os.path.join(ROOT, "bundle", "fonts.json"), encoding="utf-8") as f:
            _FACES = json.load(f)["faces"]
    return _FACES


def select_face(ctx, face):
    f = faces()[face]
    weight = cairo.FONT_WEIGHT_BOLD if f.get("weight") == "bold" else cairo.FONT_WEIGHT_NORMAL
    ctx.select_font_face(f["family"], cairo.FONT_SLANT_NORMAL, weight)
    options = cairo.FontOptions()
    options.set_antialias(cairo.ANTIALIAS_GRAY)
    options.set_hint_style(cairo.HINT_STYLE_NONE)
    options.set_hint_metrics(cairo.HINT_METRICS_OFF)
    ctx.set_font_options(options)


def text_extent(ctx, text, face, size):
    ctx.save()
    select_face(ctx, face)
    ctx.set_font_size(size)
    e = ctx.text_extents(text)
    ctx.restore()
    return e


def fit_size(ctx, text, face, w, h, most=None):
    """The largest font size at which text fits in w x h."""
    size = most or h
    for _ in range(40):
        e = text_extent(ctx, text, face, size)
        if e.width <= w and e.height <= h:
            return size
        size *= 0.93
    return size


def text(ctx, s, face, size, cx, cy, fill=TEXT_YELLOW, outline=INK, outline_width=None,
         shadow=True):
    """Draws s centred on (cx, cy) with a fat soft outline and a drop shadow."""
    ctx.save()
    select_face(ctx, face)
    ctx.set_font_size(size)
    e = ctx.text_extents(s)
    x = cx - e.width / 2 - e.x_bearing
    y = cy - e.height / 2 - e.y_bearing
    ow = size * 0.16 if outline_width is None else outline_width
    if shadow:
        ctx.move_to(x + size * 0.05, y + size * 0.07)
        ctx.text_path(s)
        ctx.set_source_rgba(0, 0, 0, 0.25)
        ctx.set_line_width(ow)
        ctx.stroke_preserve()
        ctx.fill()
    ctx.move_to(x, y)
    ctx.text_path(s)
    if ow > 0:
        set_colour(ctx, outline)
        ctx.set_line_width(ow)
        ctx.stroke_preserve()
    if isinstance(fill, cairo.Pattern):
        ctx.set_source(fill)
    else:
        set_colour(ctx, fill)
    ctx.fill()
    ctx.restore()
