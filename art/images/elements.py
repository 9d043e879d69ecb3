"""The game's elements: blocks, ice, teeth, machines, bottles, shells, the jar and the
title words. Each drawer fills its whole picture: the game stretches an element's picture
over the element's frame."""

import math

import kit
from kit import INK, rgb


def nothing(ctx, w, h, name):
    """A fully transparent picture (the invisible ground box, the cleared rocket)."""


def block(ctx, w, h, name):
    kit.wood(ctx, 0, 0, w, h, kit.seeded(name))


def ice_block(ctx, w, h, name):
    kit.ice(ctx, 0, 0, w, h, kit.seeded(name))


def teeth_row(ctx, x, y, w, h, up=True, tone=kit.METAL):
    """A row of friendly-but-sharp steel teeth standing on y (pointing up) or hanging from it."""
    n = max(3, int(round(w / max(6.0, h * 0.9))))
    step = w / n
    ctx.move_to(x, y)
    for i in range(n):
        tip = y - h if up else y + h
        ctx.line_to(x + step * (i + 0.5), tip)
        ctx.line_to(x + step * (i + 1), y)
    ctx.close_path()
    ctx.set_source(kit.hgrad(x, x + w, tone[0], tone[1], tone[0], tone[1]))
    kit.fill_stroke(ctx, ctx.get_source(), rgb("3a4049"), max(1.0, h * 0.1))


def teeth(ctx, w, h, name):
    lw = kit.line_width(w, h)
    base = h * 0.45
    teeth_row(ctx, lw, h - base + lw * 0.2, w - 2 * lw, h - base - lw, up=True)
    kit.metal(ctx, 0, h - base, w, base, bolts=True)


def flip_teeth(ctx, w, h, name, open):
    """A wooden block with a steel jaw on its bottom: shut, or open with its teeth out."""
    lw = kit.line_width(w, h)
    jaw = h * (0.42 if open else 0.2)
    kit.wood(ctx, 0, 0, w, h - jaw * 0.6, kit.seeded(name), nails=False, tone=(
        rgb("f0b27a"), rgb("cc7a44"), rgb("8e4a22")))
    if open:
        teeth_row(ctx, lw, h - jaw, w - 2 * lw, jaw - lw * 0.5, up=False)
    ctx.rectangle(lw, h - jaw - lw, w - 2 * lw, lw * 1.6)
    ctx.set_source(kit.vgrad(h - jaw - lw, h - jaw + lw, kit.METAL[0], kit.METAL[2]))
    kit.fill_stroke(ctx, ctx.get_source(), rgb("3a4049"), lw * 0.6)
    # Hazard stripes on the band, so a player sees the jaw from afar.
    ctx.save()
    ctx.rectangle(lw, h - jaw - lw, w - 2 * lw, lw * 1.6)
    ctx.clip()
    ctx.set_source_rgba(*kit.RED[1], 0.8)
    for i in range(int(w / (lw * 3)) + 2):
        x = i * lw * 3
        ctx.move_to(x, h - jaw - lw)
        ctx.line_to(x + lw * 1.5, h - jaw - lw)
        ctx.line_to(x, h - jaw + lw)
        ctx.line_to(x - lw * 1.5, h - jaw + lw)
        ctx.close_path()
    ctx.fill()
    ctx.restore()


def fixed_block(ctx, w, h, name):
    """A stone block fixed in place, with a tuft of grass on top (the picture reaches above
    the block's body)."""
    rng = kit.seeded(name)
    lw = kit.line_width(w, min(h, w * 0.4))
    top = min(h * 0.38, w * 0.16)
    body_y = top * 0.55
    kit.rounded_rect(ctx, lw / 2, body_y, w - lw, h - body_y - lw / 2, min(w, h) * 0.12)
    ctx.set_source(kit.vgrad(body_y, h, kit.STONE[0], kit.STONE[1], kit.STONE[2]))
    ctx.fill_preserve()
    ctx.save()
    ctx.clip_preserve()
    # Mortar lines: a brick pattern.
    rows = max(1, int((h - body_y) / max(8.0, w * 0.14)))
    ctx.set_line_width(lw * 0.5)
    kit.set_colour(ctx, kit.STONE[2] + (0.6,))
    for r in range(1, rows):
        y = body_y + (h - body_y) * r / rows
        ctx.move_to(0, y)
        ctx.line_to(w, y)
    for r in range(rows):
        y0 = body_y + (h - body_y) * r / rows
        y1 = body_y + (h - body_y) * (r + 1) / rows
        bricks = max(1, int(w / max(10.0, (y1 - y0) * 2.2)))
        off = 0.5 if r % 2 else 0
        for b in range(bricks + 1):
            x = w * (b + off) / bricks
            ctx.move_to(x, y0)
            ctx.line_to(x, y1)
    ctx.stroke()
    ctx.restore()
    kit.set_colour(ctx, kit.STONE[2])
    ctx.set_line_width(lw)
    ctx.stroke()
    # Grass along the top.
    ctx.move_to(0, body_y + top * 0.55)
    blades = max(6, int(w / max(3.0, top * 0.5)))
    for i in range(blades + 1):
        x = w * i / blades
        tip = rng.uniform(0.0, 0.35) * top
        ctx.line_to(x - w / blades / 2, tip)
        ctx.line_to(x, body_y + top * 0.3)
    ctx.line_to(w, body_y + top * 0.55)
    ctx.close_path()
    ctx.set_source(kit.vgrad(0, body_y + top, kit.LEAF[0], kit.LEAF[1]))
    kit.fill_stroke(ctx, ctx.get_source(), kit.LEAF[2], lw * 0.6)


def moving_bar(ctx, w, h, name):
    kit.metal(ctx, 0, 0, w, h, tone=(rgb("f7e29a"), rgb("d8b04a"), rgb("8a6a1a")))


def bar_holder(ctx, w, h, name):
    kit.metal(ctx, w * 0.1, 0, w * 0.8, h)


def teleport_box(ctx, w, h, name, number):
    """A teleport pad: a wooden block with a glowing swirl; entry blue, exit violet."""
    tones = {0: (rgb("cfcfcf"), rgb("9a9a9a"), rgb("555555")),
             1: (rgb("9fe7ff"), rgb("3fa9e8"), rgb("1c5f9c")),
             2: (rgb("e2b7ff"), rgb("a45ee8"), rgb("5a2590"))}[number]
    lw = kit.line_width(w, h)
    kit.rounded_rect(ctx, lw / 2, lw / 2, w - lw, h - lw, h * 0.3)
    ctx.set_source(kit.vgrad(0, h, tones[0], tones[1], tones[2]))
    kit.fill_stroke(ctx, ctx.get_source(), tones[2], lw)
    cx, cy = w / 2, h / 2
    ctx.save()
    ctx.translate(cx, cy)
    ctx.scale(w * 0.32, h * 0.3)
    for i in range(3):
        ctx.arc(0, 0, 1 - i * 0.3, 0, 2 * math.pi)
        ctx.new_sub_path()
    ctx.restore()
    ctx.set_source_rgba(1, 1, 1, 0.75)
    ctx.set_line_width(max(1.0, lw * 0.8))
    ctx.stroke()
    kit.shine(ctx, lw * 1.5, lw * 1.2, w - lw * 3, h * 0.25, 0.6)


def rocket(ctx, w, h, name):
    """A red rocket lying on its launch bar, nose to the right."""
    lw = kit.line_width(w, h)
    kit.metal(ctx, 0, h * 0.62, w, h * 0.38, bolts=True)
    body_h = h * 0.6
    y0 = h * 0.04
    ctx.move_to(w * 0.12, y0)
    ctx.line_to(w * 0.72, y0)
    ctx.curve_to(w * 0.9, y0, w * 0.98, y0 + body_h * 0.3, w * 0.98, y0 + body_h / 2)
    ctx.curve_to(w * 0.98, y0 + body_h * 0.7, w * 0.9, y0 + body_h, w * 0.72, y0 + body_h)
    ctx.line_to(w * 0.12, y0 + body_h)
    ctx.close_path()
    ctx.set_source(kit.vgrad(y0, y0 + body_h, kit.RED[0], kit.RED[1], kit.RED[2]))
    kit.fill_stroke(ctx, ctx.get_source(), INK, lw)
    # Fins and a window.
    kit.polygon(ctx, [(w * 0.02, y0 - h * 0.02), (w * 0.2, y0 + body_h * 0.3),
                      (w * 0.2, y0 + body_h * 0.7), (w * 0.02, y0 + body_h + h * 0.02)])
    kit.fill_stroke(ctx, kit.GOLD[1], INK, lw * 0.8)
    ctx.arc(w * 0.6, y0 + body_h / 2, body_h * 0.24, 0, 2 * math.pi)
    ctx.set_source(kit.rgrad(w * 0.58, y0 + body_h * 0.42, body_h * 0.3, kit.GLASS, rgb("6cc3ea")))
    kit.fill_stroke(ctx, ctx.get_source(), INK, lw * 0.7)
    kit.shine(ctx, w * 0.2, y0 + lw, w * 0.5, body_h * 0.25, 0.5)


def bomb(ctx, w, h, name, hidden=False):
    """A fat black bomb resting on a wooden crate, fuse up."""
    lw = kit.line_width(w, h) * 0.8
    crate_h = h * 0.42
    kit.wood(ctx, 0, h - crate_h, w, crate_h, kit.seeded(name), radius=crate_h * 0.15)
    r = min(h - crate_h, w / 2) * 0.5
    cx, cy = w / 2, h - crate_h - r * 0.92
    ctx.arc(cx, cy, r, 0, 2 * math.pi)
    tone = (rgb("7a7f8a"), rgb("3b3f48"), rgb("15171b")) if not hidden else kit.STONE
    ctx.set_source(kit.rgrad(cx - r * 0.35, cy - r * 0.4, r * 1.4, tone[0], tone[1], tone[2]))
    kit.fill_stroke(ctx, ctx.get_source(), rgb("101010"), lw)
    ctx.arc(cx - r * 0.35, cy - r * 0.38, r * 0.22, 0, 2 * math.pi)
    ctx.set_source_rgba(1, 1, 1, 0.55)
    ctx.fill()
    # Cap and fuse.
    kit.rounded_rect(ctx, cx - r * 0.28, cy - r * 1.12, r * 0.56, r * 0.3, r * 0.08)
    kit.fill_stroke(ctx, kit.METAL[1], rgb("222222"), lw * 0.7)
    ctx.move_to(cx, cy - r * 1.1)
    ctx.curve_to(cx + r * 0.2, cy - r * 1.5, cx + r * 0.6, cy - r * 1.2, cx + r * 0.7, cy - r * 1.55)
    kit.set_colour(ctx, rgb("c9a36a"))
    ctx.set_line_width(lw * 1.1)
    ctx.stroke()


def vertical_bar(ctx, w, h, name):
    kit.metal(ctx, 0, 0, w, h, radius=w * 0.3, tone=(rgb("ffe9a8"), rgb("e0a93a"), rgb("8a5a12")),
              bolts=False)
    lw = kit.line_width(w, h)
    for y in (w * 0.5, h - w * 0.5):
        ctx.arc(w / 2, y, w * 0.16, 0, 2 * math.pi)
        ctx.set_source(kit.rgrad(w / 2, y, w * 0.2, kit.METAL[0], kit.METAL[2]))
        kit.fill_stroke(ctx, ctx.get_source(), INK, lw * 0.5)


def gun(ctx, w, h, name):
    """A little cannon on a stand, its muzzle to the right: the game turns the picture with
    the gun's body, and a body at angle 0 fires to the right."""
    ctx.save()
    ctx.translate(w, 0)
    ctx.scale(-1, 1)
    _gun_facing_left(ctx, w, h)
    ctx.restore()


def _gun_facing_left(ctx, w, h):
    lw = kit.line_width(w, h)
    # The stand (the part of the view below the body).
    kit.polygon(ctx, [(w * 0.3, h * 0.45), (w * 0.7, h * 0.45), (w * 0.85, h - lw),
                      (w * 0.15, h - lw)])
    ctx.set_source(kit.vgrad(h * 0.45, h, kit.WOOD[0], kit.WOOD[2]))
    kit.fill_stroke(ctx, ctx.get_source(), INK, lw * 0.8)
    kit.rounded_rect(ctx, lw, h * 0.08, w - 2 * lw, h * 0.4, h * 0.18)
    ctx.set_source(kit.vgrad(h * 0.08, h * 0.48, rgb("8a929e"), rgb("3e444d"), rgb("1d2025")))
    kit.fill_stroke(ctx, ctx.get_source(), rgb("111111"), lw * 0.8)
    kit.rounded_rect(ctx, 0, h * 0.04, w * 0.16, h * 0.48, h * 0.08)
    kit.fill_stroke(ctx, rgb("2b3038"), rgb("111111"), lw * 0.7)
    kit.shine(ctx, w * 0.2, h * 0.11, w * 0.6, h * 0.1, 0.5)


def clamp(ctx, w, h, name):
    """A vice with two steel jaws (the clamp's still picture)."""
    lw = kit.line_width(w, h)
    kit.metal(ctx, 0, h * 0.55, w, h * 0.45, bolts=True)
    for x in (lw, w * 0.62):
        kit.rounded_rect(ctx, x, lw, w * 0.36 - lw, h * 0.6, h * 0.1)
        ctx.set_source(kit.vgrad(0, h * 0.6, kit.RED[0], kit.RED[1], kit.RED[2]))
        kit.fill_stroke(ctx, ctx.get_source(), INK, lw * 0.8)


def moving_teeth(ctx, w, h, name):
    """A heavy steel comb that slides down with its teeth below."""
    lw = kit.line_width(w, h)
    kit.metal(ctx, 0, 0, w, h * 0.5, tone=(rgb("d9dde3"), rgb("8e98a5"), rgb("4b5360")))
    teeth_row(ctx, lw, h * 0.5 - lw * 0.3, w - 2 * lw, h * 0.5 - lw * 0.2, up=False)


def bomb_particle(ctx, w, h, name):
    r = min(w, h) / 2
    ctx.arc(w / 2, h / 2, r * 0.9, 0, 2 * math.pi)
    ctx.set_source(kit.rgrad(w / 2 - r * 0.3, h / 2 - r * 0.3, r * 1.2, kit.GOLD[0], kit.RED[1],
                             rgb("5a1a0a")))
    ctx.fill()


def wine_bottle(ctx, w, h, name, cracked=False):
    """A rolling wine bottle seen from its end: a green glass disc with a cork."""
    r = min(w, h) / 2 * 0.94
    cx, cy = w / 2, h / 2
    kit.glass_ball(ctx, cx, cy, r)
    ctx.arc(cx, cy, r * 0.52, 0, 2 * math.pi)
    ctx.set_source_rgba(0.1, 0.25, 0.12, 0.35)
    ctx.fill()
    ctx.arc(cx, cy, r * 0.3, 0, 2 * math.pi)
    ctx.set_source(kit.rgrad(cx - r * 0.1, cy - r * 0.1, r * 0.35, rgb("e8c08a"), rgb("a86f3a")))
    kit.fill_stroke(ctx, ctx.get_source(), INK, max(0.8, r * 0.06))
    # A label band and a highlight.
    ctx.arc(cx, cy, r * 0.75, math.pi * 0.15, math.pi * 0.85)
    kit.set_colour(ctx, rgb("f6e7c4", 0.9))
    ctx.set_line_width(r * 0.18)
    ctx.stroke()
    ctx.arc(cx - r * 0.35, cy - r * 0.45, r * 0.2, 0, 2 * math.pi)
    ctx.set_source_rgba(1, 1, 1, 0.6)
    ctx.fill()
    if cracked:
        ctx.set_line_width(max(1.0, r * 0.09))
        ctx.set_source_rgba(1, 1, 1, 0.95)
        for a in (0.3, 1.9, 3.6, 5.0):
            ctx.move_to(cx + math.cos(a) * r * 0.35, cy + math.sin(a) * r * 0.35)
            ctx.line_to(cx + math.cos(a + 0.2) * r * 0.7, cy + math.sin(a + 0.2) * r * 0.7)
            ctx.line_to(cx + math.cos(a - 0.1) * r * 0.98, cy + math.sin(a - 0.1) * r * 0.98)
        ctx.stroke()


def shell_shape(ctx, cx, cy, r, tone=None, lw=None):
    """A scallop shell: a fan of ribs under a rounded top, with two little ears."""
    tone = tone or (rgb("fff1e0"), rgb("ffb98a"), rgb("e07a4a"))
    lw = lw or max(1.0, r * 0.09)
    ctx.save()
    ctx.translate(cx, cy)
    ctx.move_to(-r * 0.22, r * 0.72)
    ctx.line_to(-r * 0.48, r * 0.82)
    ctx.line_to(-r * 0.42, r * 0.56)
    ctx.arc(0, -r * 0.05, r * 0.9, math.pi * 0.78, math.pi * 0.22)
    ctx.line_to(r * 0.42, r * 0.56)
    ctx.line_to(r * 0.48, r * 0.82)
    ctx.line_to(r * 0.22, r * 0.72)
    ctx.close_path()
    ctx.set_source(kit.rgrad(0, -r * 0.3, r * 1.2, tone[0], tone[1], tone[2]))
    kit.fill_stroke(ctx, ctx.get_source(), rgb("8a3a1a"), lw)
    ctx.set_line_width(lw * 0.7)
    kit.set_colour(ctx, rgb("c0592c", 0.8))
    for i in range(-3, 4):
        a = math.pi / 2 + i * 0.28
        ctx.move_to(0, r * 0.7)
        ctx.line_to(-math.cos(a) * r * 0.85, r * 0.7 - math.sin(a) * r * 1.45)
    ctx.stroke()
    ctx.restore()


def shell(ctx, w, h, name):
    shell_shape(ctx, w / 2, h / 2, min(w, h) * 0.47)


def glue_block(ctx, w, h, name):
    """A wooden block dripping with green glue."""
    rng = kit.seeded(name)
    kit.wood(ctx, 0, 0, w, h, rng, nails=False)
    lw = kit.line_width(w, h)
    ctx.move_to(lw, lw)
    ctx.line_to(w - lw, lw)
    drips = 6
    for i in range(drips, -1, -1):
        x = lw + (w - 2 * lw) * i / drips
        d = h * rng.uniform(0.25, 0.6)
        ctx.line_to(x + (w / drips) * 0.25, h * 0.25)
        ctx.curve_to(x + (w / drips) * 0.2, d, x - (w / drips) * 0.2, d, x - (w / drips) * 0.25,
                     h * 0.25)
    ctx.close_path()
    ctx.set_source(kit.vgrad(0, h * 0.6, rgb("c9f27a", 0.95), rgb("7ac943", 0.95)))
    kit.fill_stroke(ctx, ctx.get_source(), rgb("3f7a26"), lw * 0.7)
    kit.shine(ctx, lw * 2, lw * 1.5, w - lw * 4, h * 0.12, 0.7)


# ---------------------------------------------------------------- the jar

def jar_outline(ctx, w, h):
    """The jar's glass: a round-bellied jar with a short neck and a rim (in a 100 x 100 box)."""
    s = min(w, h) / 100.0
    ctx.save()
    ctx.scale(s, s)
    ctx.move_to(30, 6)
    ctx.line_to(70, 6)
    ctx.curve_to(72, 6, 72, 14, 70, 14)
    ctx.curve_to(68, 18, 68, 20, 72, 22)
    ctx.curve_to(96, 32, 98, 58, 94, 76)
    ctx.curve_to(90, 94, 76, 98, 50, 98)
    ctx.curve_to(24, 98, 10, 94, 6, 76)
    ctx.curve_to(2, 58, 4, 32, 28, 22)
    ctx.curve_to(32, 20, 32, 18, 30, 14)
    ctx.curve_to(28, 14, 28, 6, 30, 6)
    ctx.close_path()
    ctx.restore()


def jar_back(ctx, w, h, name):
    """Behind the fish: the jar's inside and the water that never spills (the lower half)."""
    s = min(w, h) / 100.0
    jar_outline(ctx, w, h)
    ctx.set_source(kit.rgrad(45 * s, 40 * s, 60 * s, rgb("f2fbff", 0.35), rgb("bfe6f7", 0.35)))
    ctx.fill_preserve()
    ctx.save()
    ctx.clip()
    ctx.rectangle(0, 56 * s, w, h)
    ctx.set_source(kit.vgrad(56 * s, 98 * s, kit.WATER + (0.45,), rgb("1f7fb8", 0.6)))
    ctx.fill()
    # Pebbles at the bottom.
    rng = kit.seeded("pebbles")
    for i in range(9):
        px = (18 + i * 8 + rng.uniform(-2, 2)) * s
        ctx.save()
        ctx.translate(px, (93 + rng.uniform(-1, 1)) * s)
        ctx.scale(4.5 * s, 3 * s)
        ctx.arc(0, 0, 1, 0, 2 * math.pi)
        ctx.restore()
        kit.set_colour(ctx, [rgb("e9c79a"), rgb("c98f5a"), rgb("9fd0a0")][i % 3])
        ctx.fill()
    ctx.restore()


def jar_glass(ctx, w, h, name):
    """In front of everything: the glass's rim, outline and highlights, see-through inside."""
    s = min(w, h) / 100.0
    lw = max(1.2, 3.0 * s)
    jar_outline(ctx, w, h)
    ctx.set_source_rgba(0.85, 0.96, 1.0, 0.12)
    ctx.fill_preserve()
    kit.set_colour(ctx, rgb("3d7fa6", 0.9))
    ctx.set_line_width(lw)
    ctx.stroke()
    # The rim.
    kit.rounded_rect(ctx, 26 * s, 3 * s, 48 * s, 10 * s, 4 * s)
    ctx.set_source(kit.vgrad(3 * s, 13 * s, rgb("f2fbff", 0.9), rgb("8cc9e6", 0.9)))
    kit.fill_stroke(ctx, ctx.get_source(), rgb("3d7fa6"), lw * 0.8)
    # Highlights.
    ctx.move_to(16 * s, 48 * s)
    ctx.curve_to(16 * s, 36 * s, 22 * s, 30 * s, 30 * s, 27 * s)
    ctx.set_source_rgba(1, 1, 1, 0.85)
    ctx.set_line_width(lw * 1.3)
    ctx.stroke()
    ctx.arc(18 * s, 60 * s, 2.2 * s, 0, 2 * math.pi)
    ctx.fill()
    ctx.move_to(84 * s, 70 * s)
    ctx.curve_to(84 * s, 78 * s, 80 * s, 84 * s, 74 * s, 88 * s)
    ctx.set_source_rgba(1, 1, 1, 0.4)
    ctx.set_line_width(lw)
    ctx.stroke()


# ---------------------------------------------------------------- title words

TITLE_WORDS = {1: "TOTTER", 2: "MER", 3: "E", 4: "help the fish out of the jar!"}
# The physics outline of each word block in its own points, y up (tablet), and the half
# sizes of the shape; the picture is a little larger than the shape, as the view is.
TITLE_SHAPES = {
    1: ([(-122, -60), (122, -60), (122, 40), (60, 60), (-100, 60)], 122, 60),
    2: ([(-70, -40), (80, -40), (80, 20), (50, 40), (-70, 40), (-80, 0)], 80, 40),
    3: ([(-42, -40), (42, -40), (15, 40), (-15, 40)], 42, 40),
    4: ([(-152, -60), (152, -60), (152, 40), (80, 60), (-90, 60), (-152, 40)], 152, 60),
}


def title_word(ctx, w, h, name, word):
    points, hw, hh = TITLE_SHAPES[word]
    # Map the shape onto the picture, leaving the picture's extra margin around it.
    sx, sy = w / (2 * hw) * 0.94, h / (2 * hh) * 0.92
    cx, cy = w / 2, h / 2
    pts = [(cx + x * sx, cy - y * sy) for x, y in points]
    lw = max(1.5, min(w, h) * 0.04)
    kit.polygon(ctx, pts)
    tone = {1: kit.WOOD, 2: (rgb("ffd27a"), rgb("f0a030"), rgb("a8601a")),
            3: (rgb("ffd27a"), rgb("f0a030"), rgb("a8601a")),
            4: (rgb("d9f2ff"), rgb("8fd0f0"), rgb("3a86b8"))}[word]
    ctx.set_source(kit.vgrad(0, h, tone[0], tone[1], tone[2]))
    kit.fill_stroke(ctx, ctx.get_source(), INK, lw)
    ctx.save()
    kit.polygon(ctx, pts)
    ctx.clip()
    kit.shine(ctx, 0, cy - hh * sy + lw, w, h * 0.2, 0.45)
    ctx.restore()
    text = TITLE_WORDS[word]
    if word == 4:
        # The tagline in two lines, the shorter one on the sign's narrower top, so that it
        # reads on the phone's small sign too.
        face = "The Great Escape"
        words = text.split(" ")
        lines = (" ".join(words[:3]), " ".join(words[3:]))
        size = min(kit.fit_size(ctx, line, face, w * 0.74, h * 0.27) for line in lines)
        for line, dy in zip(lines, (-0.15, 0.18)):
            kit.text(ctx, line, face, size, cx, cy + h * dy, fill=rgb("ffffff"),
                     outline=rgb("1f5a86"), outline_width=size * 0.2)
    else:
        face = "Cheri"
        size = kit.fit_size(ctx, text, face, w * 0.8, h * 0.62)
        kit.text(ctx, text, face, size, cx, cy + h * 0.02, fill=kit.vgrad(
            cy - size / 2, cy + size / 2, kit.GOLD[0], kit.GOLD[1]), outline=INK,
            outline_width=size * 0.14)


def rope_joint(ctx, w, h, name):
    r = min(w, h) / 2 * 0.85
    ctx.arc(w / 2, h / 2, r, 0, 2 * math.pi)
    ctx.set_source(kit.rgrad(w / 2 - r * 0.3, h / 2 - r * 0.3, r * 1.3, kit.GOLD[0], kit.GOLD[2]))
    kit.fill_stroke(ctx, ctx.get_source(), INK, max(1.0, r * 0.22))
    ctx.arc(w / 2, h / 2, r * 0.35, 0, 2 * math.pi)
    kit.set_colour(ctx, INK)
    ctx.fill()


def rope(ctx, w, h, name):
    ctx.rectangle(0, 0, w, h)
    ctx.set_source(kit.vgrad(0, h, rgb("e9c88f"), rgb("b8864a"), rgb("7a5227")))
    ctx.fill()
    kit.set_colour(ctx, rgb("6a4420", 0.7))
    ctx.set_line_width(max(0.6, h * 0.2))
    step = h * 1.4
    x = -h
    while x < w + h:
        ctx.move_to(x, 0)
        ctx.line_to(x + h, h)
        x += step
    ctx.stroke()
