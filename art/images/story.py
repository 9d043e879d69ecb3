"""The locked packs' storyboards: for each of the second, third and fourth pack a comic of
four panels (each 1024 x 768, laid out 2 x 2 by the game) that tells why the pack is
locked and what waits inside."""

import math

import elements
import kit
import scenery
import screens
import sheets
from kit import INK, rgb

TAU = 2 * math.pi

PANELS = {
    2: ["PP2_1 copy.jpg", "PP2_2.jpg", "PP2_3.jpg", "PP2_4 copy.jpg"],
    3: ["Pack Poster01.jpg", "Pack Poster02.jpg", "Pack Poster03.jpg", "Pack Poster04.jpg"],
    4: ["pack01.jpg", "pack02.jpg", "pack03.jpg", "pack04.jpg"],
}

# The captions, each where the comic's pan and zoom hold still long enough to read it, in
# the tablet's and in the phones' layouts alike (the game fixes the motion; the pictures are
# laid out for it): its panel, its box in that panel's pixels (x, y, w, h), and its lines.
# A caption that the last frame shows is whole there and clear of the buttons that slide in.
# On the phones the third and fourth comics pass their last panel without stopping, so the
# captions that close them sit on the second panel, where the motion holds. The manifest
# lists every caption's box and text size, and the layout check plays each comic to the
# moment its captions read whole.
CAPTIONS = {
    2: [(1, (128, 190, 320, 100), ["The fish floats into", "the Autumn Wood..."]),
        (1, (680, 300, 320, 130), ["...but the gate", "is locked!"]),
        (4, (324, 20, 302, 78), ["Glowing pads move", "the jar about!"]),
        (4, (40, 170, 840, 110), ["Win 60 stars to open the gate,",
                                  "then hop from pad to pad!"])],
    3: [(1, (240, 40, 340, 100), ["Night falls. Something", "rumbles on the roofs..."]),
        (4, (30, 110, 360, 100), ["The night watch lifts", "the bar for 125 stars."]),
        (2, (400, 544, 500, 92), ["Rockets, bombs and cannons", "that never sleep!"]),
        (2, (420, 648, 480, 88), ["Keep your head and", "land safe and sound!"])],
    4: [(1, (300, 400, 380, 100), ["The seaside! But a heavy", "chain keeps the pier shut."]),
        (1, (560, 560, 350, 110), ["Sticky bars hold on tight,", "bars swing on ropes..."]),
        (2, (70, 290, 580, 92), ["The lighthouse keeper opens", "the chain for 200 stars."]),
        (2, (70, 576, 600, 100), ["One last jump... and the fish",
                                  "is home in the big blue sea!"])],
}


def panel(ctx, w, h, name, pack, panel):
    s = w / 1024
    pack_scene = {2: 2, 3: 3, 4: 4}[pack]
    scenery.sky(ctx, w, h, name, pack_scene)
    draw = {(2, 1): wood_gate, (2, 2): glowing_pads, (2, 3): owl_with_key, (2, 4): hopping_jar,
            (3, 1): rooftops, (3, 2): night_machines, (3, 3): night_watch, (3, 4): dodging,
            (4, 1): chained_pier, (4, 2): keeper, (4, 3): sticky_and_ropes, (4, 4): into_sea}
    draw[(pack, panel)](ctx, w, h, s)
    # The comic's frame, its number and its captions.
    ctx.rectangle(0, 0, w, h)
    kit.set_colour(ctx, INK)
    ctx.set_line_width(16 * s)
    ctx.stroke()
    for where, (bx, by, bw, bh), lines in CAPTIONS[pack]:
        if where == panel:
            caption(ctx, bx * s, by * s, bw * s, bh * s, lines, s)
    kit.rounded_rect(ctx, 30 * s, 26 * s, 70 * s, 56 * s, 12 * s)
    kit.fill_stroke(ctx, kit.GOLD[1], INK, 4 * s)
    kit.text(ctx, str(panel), "Cheri", 44 * s, 65 * s, 54 * s, fill=(1, 1, 1), outline=INK)


def caption_size(ctx, bw, bh, lines, s=1):
    """The text size of a caption's lines in its box: the largest at which each line fits."""
    step = bh / (len(lines) + 0.3)
    return min(kit.fit_size(ctx, line, "The Great Escape", bw - 28 * s, step * 0.8)
               for line in lines)


def captions_of(pack, panel):
    """The captions a panel's picture carries, for the manifest: box, text size (pixels of
    the 1024-pixel picture), text, and place in the comic's reading order."""
    ctx = kit.surface(8, 8)[1]
    return [{"box": list(box), "size": round(caption_size(ctx, box[2], box[3], lines), 2),
             "text": " ".join(lines), "order": order}
            for order, (where, box, lines) in enumerate(CAPTIONS[pack]) if where == panel]


def caption(ctx, bx, by, bw, bh, lines, s):
    kit.rounded_rect(ctx, bx, by, bw, bh, 16 * s)
    ctx.set_source(kit.vgrad(by, by + bh, rgb("fffaf0"), rgb("f6e3b8")))
    kit.fill_stroke(ctx, ctx.get_source(), INK, 4 * s)
    step = bh / (len(lines) + 0.3)
    size = caption_size(ctx, bw, bh, lines, s)
    for k, line in enumerate(lines):
        y = by + bh / 2 + (k - (len(lines) - 1) / 2) * step
        kit.text(ctx, line, "The Great Escape", size, bx + bw / 2, y, fill=INK, outline_width=0,
                 shadow=False)


def ground(ctx, w, h, s, pack, top=0.72):
    ctx.save()
    ctx.translate(0, h * top)
    if pack == 2:
        scenery.near_ridge(ctx, w, h * (1 - top) + 10, "storyridge", 2)
    elif pack == 3:
        scenery.far_ridge(ctx, w, h * (1 - top) + 10, "storynight", 3)
        ctx.rectangle(0, 0, w, h)
        ctx.set_source_rgba(0.05, 0.08, 0.2, 0.5)
        ctx.fill()
    else:
        scenery.sea(ctx, w, h * (1 - top) + 10, "storysea")
    ctx.restore()


def jar(ctx, x, y, size, mood="open", tilt=0.0, facing=-1, fish=True):
    ctx.save()
    ctx.translate(x, y)
    ctx.rotate(tilt)
    ctx.translate(-size / 2, -size / 2)
    elements.jar_back(ctx, size, size, "story")
    ctx.save()
    ctx.scale(size / 100, size / 100)
    if fish:
        sheets.fish(ctx, 50, 62, 44, facing=facing, eyes=mood,
                    mouth=0.6 if mood == "wide" else 0.1, blush=1 if mood == "happy" else 0,
                    tail=0.5)
    sheets.water_body(ctx, 0.3, 1.5)
    ctx.restore()
    elements.jar_glass(ctx, size, size, "story")
    ctx.restore()


def bubble(ctx, x, y, w, h, text, s, tail_to=None):
    kit.rounded_rect(ctx, x, y, w, h, 30 * s)
    if tail_to:
        ctx.move_to(x + w * 0.3, y + h - 2)
        ctx.line_to(*tail_to)
        ctx.line_to(x + w * 0.45, y + h - 2)
    ctx.set_source_rgb(1, 1, 1)
    kit.fill_stroke(ctx, (1, 1, 1), INK, 4 * s)
    size = kit.fit_size(ctx, text, "The Great Escape", w - 40 * s, h * 0.5, most=40 * s)
    kit.text(ctx, text, "The Great Escape", size, x + w / 2, y + h / 2, fill=INK,
             outline_width=0, shadow=False)


def sparkle(ctx, x, y, r):
    kit.star_path(ctx, x, y, r, r * 0.3, 4)
    ctx.set_source_rgba(1, 1, 0.85, 0.95)
    ctx.fill()


def wood_gate(ctx, w, h, s):
    ground(ctx, w, h, s, 2)
    gx, gy = w * 0.55, h * 0.18
    for k in range(6):
        kit.wood(ctx, gx + k * 62 * s, gy, 52 * s, h * 0.52, kit.seeded("gate%d" % k),
                 radius=20 * s)
    kit.wood(ctx, gx - 20 * s, gy + 70 * s, 400 * s, 40 * s, kit.seeded("gatebar"))
    screens.padlock(ctx, gx + 180 * s, gy + 220 * s, 110 * s)
    jar(ctx, w * 0.25, h * 0.55, 220 * s, mood="sad", facing=1)


def glowing_pads(ctx, w, h, s):
    ground(ctx, w, h, s, 2)
    # Low in the panel: the comic looks at its foot.
    for k, (x, y, n) in enumerate(((0.36, 0.9, 1), (0.6, 0.9, 2))):
        ctx.save()
        ctx.translate(w * x - 90 * s, h * y)
        elements.teleport_box(ctx, 180 * s, 45 * s, "pad", n)
        ctx.restore()
        ctx.arc(w * x, h * y, 120 * s, 0, TAU)
        ctx.set_source(kit.rgrad(w * x, h * y, 120 * s, rgb("c9a6ff", 0.5), rgb("c9a6ff", 0)))
        ctx.fill()
        for j in range(5):
            sparkle(ctx, w * x + (j - 2) * 30 * s, h * y - (40 + 25 * (j % 2)) * s, 12 * s)
    jar(ctx, w * 0.6, h * 0.9 - 80 * s, 150 * s, mood="wide")
    ctx.save()
    ctx.push_group()
    jar(ctx, w * 0.36, h * 0.9 - 80 * s, 150 * s, mood="wide")
    ctx.pop_group_to_source()
    ctx.paint_with_alpha(0.35)
    ctx.restore()


def owl_with_key(ctx, w, h, s):
    ground(ctx, w, h, s, 2)
    # A tree branch with the owl.
    kit.wood(ctx, w * 0.35, h * 0.42, w * 0.7, 50 * s, kit.seeded("branch"), radius=25 * s)
    ox, oy = w * 0.68, h * 0.32
    ctx.save()
    ctx.translate(ox, oy)
    ctx.scale(110 * s, 130 * s)
    ctx.arc(0, 0, 1, 0, TAU)
    ctx.restore()
    ctx.set_source(kit.rgrad(ox, oy - 40 * s, 140 * s, rgb("d9a06a"), rgb("8a5a2a")))
    kit.fill_stroke(ctx, ctx.get_source(), INK, 5 * s)
    for ex in (ox - 40 * s, ox + 40 * s):
        ctx.arc(ex, oy - 40 * s, 32 * s, 0, TAU)
        kit.fill_stroke(ctx, (1, 1, 1), INK, 4 * s)
        ctx.arc(ex, oy - 36 * s, 14 * s, 0, TAU)
        kit.set_colour(ctx, INK)
        ctx.fill()
    kit.polygon(ctx, [(ox - 12 * s, oy - 10 * s), (ox + 12 * s, oy - 10 * s), (ox, oy + 14 * s)])
    kit.fill_stroke(ctx, kit.GOLD[1], INK, 3 * s)
    # The key, made of stars.
    kx, ky = w * 0.42, h * 0.3
    ctx.arc(kx, ky, 50 * s, 0, TAU)
    kit.set_colour(ctx, kit.GOLD[1])
    ctx.set_line_width(18 * s)
    ctx.stroke()
    ctx.rectangle(kx + 45 * s, ky - 10 * s, 150 * s, 20 * s)
    ctx.rectangle(kx + 150 * s, ky + 8 * s, 16 * s, 36 * s)
    ctx.rectangle(kx + 180 * s, ky + 8 * s, 16 * s, 26 * s)
    ctx.fill()
    sheets.gold_star(ctx, kx, ky, 34 * s, glow=1)
    bubble(ctx, w * 0.5, 50 * s, 420 * s, 100 * s, "60 stars, please!", s, (ox - 60 * s, oy - 120 * s))
    jar(ctx, w * 0.2, h * 0.62, 180 * s, mood="open", facing=1)


def hopping_jar(ctx, w, h, s):
    ground(ctx, w, h, s, 2)
    for k in range(3):
        x = w * (0.18 + 0.32 * k)
        ctx.save()
        ctx.translate(x - 80 * s, h * 0.66)
        elements.teleport_box(ctx, 160 * s, 40 * s, "hop", 1 + k % 2)
        ctx.restore()
    ctx.move_to(w * 0.18, h * 0.6)
    ctx.curve_to(w * 0.3, h * 0.1, w * 0.42, h * 0.1, w * 0.5, h * 0.6)
    ctx.move_to(w * 0.5, h * 0.6)
    ctx.curve_to(w * 0.62, h * 0.1, w * 0.74, h * 0.1, w * 0.82, h * 0.6)
    ctx.set_dash([18 * s, 14 * s])
    kit.set_colour(ctx, (1, 1, 1, 0.9))
    ctx.set_line_width(8 * s)
    ctx.stroke()
    ctx.set_dash([])
    jar(ctx, w * 0.66, h * 0.26, 150 * s, mood="happy", tilt=0.2, facing=1)
    for k in range(8):
        sparkle(ctx, w * (0.3 + 0.06 * k), h * (0.2 + 0.05 * (k % 3)), 14 * s)
    for k in range(3):
        sheets.gold_star(ctx, w * (0.15 + 0.1 * k), 150 * s, 36 * s, glow=1)


def rooftops(ctx, w, h, s):
    rng = kit.seeded("roofs")
    x = 0
    while x < w:
        bw = rng.uniform(120, 200) * s
        bh = rng.uniform(180, 320) * s
        kit.polygon(ctx, [(x, h), (x, h - bh), (x + bw / 2, h - bh - 60 * s), (x + bw, h - bh),
                          (x + bw, h)])
        kit.fill_stroke(ctx, rgb("23304a"), rgb("101828"), 4 * s)
        for k in range(3):
            ctx.rectangle(x + bw * 0.2 + k * bw * 0.22, h - bh + 60 * s, 24 * s, 30 * s)
            kit.set_colour(ctx, rgb("ffe27a") if rng.random() > 0.3 else rgb("3a4a6a"))
            ctx.fill()
        x += bw + 10 * s
    jar(ctx, w * 0.3, h * 0.45, 170 * s, mood="wide", facing=1)
    for k in range(3):
        ctx.arc(w * 0.8, h * 0.3, (40 + 30 * k) * s, -0.6, 0.6)
        kit.set_colour(ctx, (1, 1, 1, 0.8))
        ctx.set_line_width(6 * s)
        ctx.stroke()


def night_machines(ctx, w, h, s):
    ground(ctx, w, h, s, 3, top=0.7)
    ctx.save()
    ctx.translate(w * 0.08, h * 0.5)
    elements.rocket(ctx, 320 * s, 80 * s, "storyrocket")
    ctx.restore()
    ctx.save()
    ctx.translate(w * 0.42, h * 0.4)
    elements.bomb(ctx, 240 * s, 160 * s, "storybomb")
    ctx.restore()
    ctx.save()
    ctx.translate(w * 0.72, h * 0.45)
    elements.gun(ctx, 200 * s, 210 * s, "storygun")
    ctx.restore()
    for k in range(4):
        ctx.arc(w * (0.2 + 0.2 * k), h * 0.25, 60 * s, 0, TAU)
        ctx.set_source(kit.rgrad(w * (0.2 + 0.2 * k), h * 0.25, 60 * s, (1, 1, 0.8, 0.2),
                                 (1, 1, 0.8, 0)))
        ctx.fill()


def night_watch(ctx, w, h, s):
    ground(ctx, w, h, s, 3, top=0.7)
    kit.metal(ctx, w * 0.1, h * 0.45, w * 0.8, 40 * s, tone=(rgb("ffffff"), rgb("e0e0e0"),
                                                                rgb("8a8a8a")))
    for k in range(8):
        ctx.rectangle(w * 0.1 + k * w * 0.1, h * 0.45, w * 0.05, 40 * s)
        kit.set_colour(ctx, kit.RED[1])
        ctx.fill()
    # On the panel's right, which the comic's last frame shows.
    screens.padlock(ctx, w * 0.75, h * 0.38, 120 * s)
    for k in range(5):
        sheets.gold_star(ctx, w * (0.57 + 0.09 * k), h * 0.16, 30 * s, glow=1)
    kit.text(ctx, "125", "Cheri", 90 * s, w * 0.75, h * 0.62, fill=kit.TEXT_YELLOW, outline=INK)


def dodging(ctx, w, h, s):
    ground(ctx, w, h, s, 3, top=0.74)
    jar(ctx, w * 0.45, h * 0.5, 200 * s, mood="wide", tilt=-0.15, facing=1)
    for k, (x, y) in enumerate(((0.75, 0.3), (0.85, 0.5), (0.2, 0.35))):
        ctx.save()
        ctx.translate(w * x, h * y)
        sheets.bullet(ctx, 180 * s, 120 * s, 0, 3)
        ctx.restore()
    ctx.save()
    ctx.translate(w * 0.45 - 120 * s, h * 0.5 - 120 * s)
    sheets.shield(ctx, 240 * s, 240 * s, 2, 6)
    ctx.restore()


def chained_pier(ctx, w, h, s):
    ground(ctx, w, h, s, 4, top=0.6)
    for k in range(8):
        kit.wood(ctx, w * 0.4 + k * 70 * s, h * 0.5, 60 * s, 40 * s, kit.seeded("pier%d" % k),
                 radius=8 * s)
        ctx.rectangle(w * 0.42 + k * 70 * s, h * 0.5 + 40 * s, 12 * s, 130 * s)
        kit.set_colour(ctx, rgb("7a4a22"))
        ctx.fill()
    for k in range(-5, 6):
        ctx.save()
        ctx.translate(w * 0.55 + k * 30 * s, h * 0.45 + k * 8 * s)
        ctx.scale(18 * s, 10 * s)
        ctx.arc(0, 0, 1, 0, TAU)
        ctx.restore()
        kit.set_colour(ctx, rgb("8a929e"))
        ctx.set_line_width(7 * s)
        ctx.stroke()
    screens.padlock(ctx, w * 0.55, h * 0.45, 90 * s)
    jar(ctx, w * 0.2, h * 0.4, 190 * s, mood="sad", facing=1)


def sticky_and_ropes(ctx, w, h, s):
    ground(ctx, w, h, s, 4, top=0.72)
    ctx.save()
    ctx.translate(w * 0.08, h * 0.55)
    elements.glue_block(ctx, 360 * s, 90 * s, "storyglue")
    ctx.restore()
    ax, ay = w * 0.72, h * 0.08
    for k, (bx, by) in enumerate(((w * 0.62, h * 0.5), (w * 0.86, h * 0.46))):
        ctx.move_to(ax, ay)
        ctx.line_to(bx, by)
        kit.set_colour(ctx, rgb("b8864a"))
        ctx.set_line_width(10 * s)
        ctx.stroke()
        ctx.save()
        ctx.translate(bx - 80 * s, by)
        elements.block(ctx, 160 * s, 40 * s, "storybar%d" % k)
        ctx.restore()
    ctx.arc(ax, ay, 16 * s, 0, TAU)
    kit.fill_stroke(ctx, kit.GOLD[1], INK, 4 * s)
    jar(ctx, w * 0.3, h * 0.35, 150 * s, mood="open", facing=1, tilt=0.1)


def keeper(ctx, w, h, s):
    ground(ctx, w, h, s, 4, top=0.66)
    ctx.save()
    ctx.translate(0, -h * 0.1)
    scenery.lighthouse(ctx, w, h, "storylighthouse")
    ctx.restore()
    # Between the two captions that the comic's hold on this panel shows.
    for k in range(5):
        sheets.gold_star(ctx, w * (0.12 + 0.08 * k), h * 0.548 + (k % 2) * 14 * s, 28 * s, glow=1)
    kit.text(ctx, "200", "Cheri", 100 * s, w * 0.33, h * 0.655, fill=kit.TEXT_YELLOW,
             outline=INK)


def into_sea(ctx, w, h, s):
    ground(ctx, w, h, s, 4, top=0.55)
    ctx.save()
    ctx.translate(w * 0.05, h * 0.05)
    sheets.fish_jump(ctx, w * 0.9, h * 0.9, 11, 20)
    ctx.restore()
    for k in range(4):
        ctx.arc(w * 0.75, h * 0.78, (30 + 25 * k) * s, 0, TAU)
        ctx.set_source_rgba(1, 1, 1, 0.5 - k * 0.1)
        ctx.set_line_width(6 * s)
        ctx.stroke()
    jar(ctx, w * 0.2, h * 0.45, 150 * s, fish=False)


def zoom_cover(ctx, w, h, name):
    """The cover over the second pack's storyboard while its first zoom settles."""
    scenery.sky(ctx, w, h, name, 2)
    ground(ctx, w, h, w / 1024, 2, top=0.6)
    s = w / 1024
    kit.text(ctx, "Hide N Seek", "Cheri", 120 * s, w / 2, h * 0.4, fill=kit.TEXT_YELLOW,
             outline=INK)
    kit.text(ctx, "a story of the Autumn Wood", "The Great Escape", 44 * s, w / 2, h * 0.55,
             fill=(1, 1, 1), outline=rgb("7a3a1a"), outline_width=6 * s)
