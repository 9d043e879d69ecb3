"""Scenery behind the levels and the title: skies, hills, clouds, the sea and its water
strip. Pictures that scroll in strips have a mirrored twin ("Flip"), so that a strip and
its twin side by side join without a seam."""

import math

import elements
import kit
from kit import INK, rgb

TAU = 2 * math.pi

SKIES = {
    1: (rgb("8fd3f7"), rgb("c9ecff"), rgb("fff6d8")),
    2: (rgb("f7b27a"), rgb("fcd49b"), rgb("fff1cf")),
    3: (rgb("0d1a3a"), rgb("1f3570"), rgb("3c4f8f")),
    4: (rgb("52c1f2"), rgb("a7e3fb"), rgb("e9f9ff")),
}


def sky(ctx, w, h, name, pack):
    top, mid, low = SKIES[pack]
    ctx.rectangle(0, 0, w, h)
    ctx.set_source(kit.vgrad(0, h, top, mid, low))
    ctx.fill()
    s = h / 768
    if pack == 3:
        rng = kit.seeded(name)
        for _ in range(int(90 * w / 1024)):
            x, y = rng.uniform(0, w), rng.uniform(0, h * 0.6)
            ctx.arc(x, y, rng.uniform(0.6, 1.8) * s * 1.5, 0, TAU)
            ctx.set_source_rgba(1, 1, 0.9, rng.uniform(0.4, 0.95))
            ctx.fill()
        mx, my, mr = w * 0.82, h * 0.16, 46 * s
        ctx.arc(mx, my, mr * 2.2, 0, TAU)
        ctx.set_source(kit.rgrad(mx, my, mr * 2.2, (1, 1, 0.85, 0.35), (1, 1, 0.85, 0)))
        ctx.fill()
        ctx.arc(mx, my, mr, 0, TAU)
        ctx.set_source(kit.rgrad(mx - mr * 0.3, my - mr * 0.3, mr * 1.2, rgb("fffbe0"), rgb("f1e2a0")))
        ctx.fill()
        ctx.arc(mx + mr * 0.45, my - mr * 0.2, mr * 0.85, 0, TAU)
        kit.set_colour(ctx, mid)
        ctx.fill()
    else:
        sx, sy, sr = w * (0.85 if pack != 2 else 0.2), h * (0.14 if pack != 2 else 0.55), 50 * s
        ctx.arc(sx, sy, sr * 2.6, 0, TAU)
        ctx.set_source(kit.rgrad(sx, sy, sr * 2.6, (1, 0.98, 0.75, 0.6), (1, 0.98, 0.75, 0)))
        ctx.fill()
        ctx.arc(sx, sy, sr, 0, TAU)
        ctx.set_source(kit.rgrad(sx, sy, sr, rgb("fffbd0"), rgb("ffd95a") if pack != 2 else
                                 rgb("ff9a4a")))
        ctx.fill()


def hill_line(ctx, w, h, base, amp, waves, phase, flip=False):
    """A path of rolling hills across w, filled down to h."""
    steps = 64
    pts = []
    for k in range(steps + 1):
        x = w * k / steps
        u = (w - x) / w if flip else x / w
        # The strip's two ends share one height and run level there, so a strip and its
        # mirrored twin join without a step or a kink.
        edge = math.sin(u * math.pi) ** 2
        y = base - amp * (0.5 + 0.5 * math.sin(u * TAU * waves + phase) * edge +
                          0.25 * math.sin(u * TAU * waves * 2.3 + phase * 2) * edge)
        pts.append((x, y))
    ctx.move_to(0, h)
    for p in pts:
        ctx.line_to(*p)
    ctx.line_to(w, h)
    ctx.close_path()
    return pts


def trees_on(ctx, pts, rng, s, colours, count, trunk=rgb("7a4a22")):
    for _ in range(count):
        k = rng.randrange(2, len(pts) - 2)
        x, y = pts[k]
        r = rng.uniform(10, 18) * s
        ctx.rectangle(x - r * 0.12, y - r * 0.6, r * 0.24, r * 0.9)
        kit.set_colour(ctx, trunk)
        ctx.fill()
        ctx.arc(x, y - r * 1.1, r, 0, TAU)
        ctx.set_source(kit.rgrad(x - r * 0.3, y - r * 1.4, r * 1.3, *colours))
        kit.fill_stroke(ctx, ctx.get_source(), colours[-1], max(1.0, r * 0.08))


def hills(ctx, w, h, name, layer, flip=False):
    """The first scenery's strips of hills: far (layer 3) and near (layer 2)."""
    rng = kit.seeded(name.replace("Flip", ""))
    s = h / (574 if layer == 3 else 430)
    if layer == 3:
        pts = hill_line(ctx, w, h, h * 0.62, h * 0.32, 1.5, 0.8, flip)
        ctx.set_source(kit.vgrad(h * 0.3, h, rgb("a6d98a"), rgb("7fbf6a"), rgb("5f9f55")))
        ctx.fill()
        trees_on(ctx, pts, rng, s, (rgb("9fd07a"), rgb("5e9e46"), rgb("3f7a36")), 5)
    else:
        pts = hill_line(ctx, w, h, h * 0.6, h * 0.3, 1.0, 2.1, flip)
        ctx.set_source(kit.vgrad(h * 0.3, h, rgb("9ed86a"), rgb("6fbf44"), rgb("4e9a34")))
        ctx.fill()
        # Only the hilltop is outlined: a line down the strip's ends would show where it
        # meets its twin.
        ctx.move_to(*pts[0])
        for p in pts[1:]:
            ctx.line_to(*p)
        kit.set_colour(ctx, rgb("3f7a26", 0.6))
        ctx.set_line_width(2 * s)
        ctx.stroke()
        trees_on(ctx, pts, rng, s * 1.2, (rgb("b5e27a"), rgb("6fb43f"), rgb("3f7a26")), 4)
        for _ in range(int(w / 40)):
            x, y = rng.uniform(0, w), rng.uniform(h * 0.75, h)
            ctx.arc(x, y, 3 * s, 0, TAU)
            kit.set_colour(ctx, [rgb("fff07a"), rgb("ffffff"), rgb("ff9ab0")][rng.randrange(3)])
            ctx.fill()


def far_ridge(ctx, w, h, name, pack, flip=False):
    rng = kit.seeded(name.replace("Flip", ""))
    s = h / 504
    pts = hill_line(ctx, w, h, h * 0.55, h * 0.4, 1.2, 0.3, flip)
    ctx.set_source(kit.vgrad(h * 0.15, h, rgb("d99a6a"), rgb("b8734a"), rgb("8f5a3a")))
    ctx.fill()
    trees_on(ctx, pts, rng, s, (rgb("ffc46a"), rgb("e8843a"), rgb("a8501a")), 7)


def near_ridge(ctx, w, h, name, pack, flip=False):
    rng = kit.seeded(name.replace("Flip", ""))
    s = h / 391
    pts = hill_line(ctx, w, h, h * 0.58, h * 0.35, 0.9, 1.7, flip)
    ctx.set_source(kit.vgrad(h * 0.2, h, rgb("c8b45a"), rgb("a8923a"), rgb("7a6a2a")))
    ctx.fill()
    trees_on(ctx, pts, rng, s * 1.3, (rgb("ffdc7a"), rgb("f0a030"), rgb("b0601a")), 5)
    for _ in range(int(w / 25)):
        x, y = rng.uniform(0, w), rng.uniform(h * 0.7, h)
        ctx.save()
        ctx.translate(x, y)
        ctx.rotate(rng.uniform(0, TAU))
        ctx.scale(5 * s, 2.5 * s)
        ctx.arc(0, 0, 1, 0, TAU)
        ctx.restore()
        kit.set_colour(ctx, [rgb("e8843a"), rgb("f0c040"), rgb("b8501a")][rng.randrange(3)])
        ctx.fill()


def small_cloud(ctx, w, h, name):
    rng = kit.seeded(name)
    kit.cloud_path(ctx, w * 0.03, h * 0.05, w * 0.94, h * 0.9, rng, puffs=max(3, int(w / h * 2)))
    # The outline first and the fill over it, so only the cloud's outer edge shows a line.
    kit.set_colour(ctx, rgb("9ccbe6"))
    ctx.set_line_width(max(2.0, h * 0.06))
    ctx.stroke_preserve()
    ctx.set_source(kit.vgrad(0, h, (1, 1, 1), rgb("e3f2fb")))
    ctx.fill()


def night_cloud(ctx, w, h, name):
    rng = kit.seeded(name)
    kit.cloud_path(ctx, w * 0.03, h * 0.05, w * 0.94, h * 0.9, rng, puffs=5)
    ctx.set_source(kit.vgrad(0, h, rgb("5a6aa8", 0.9), rgb("2f3d72", 0.9)))
    ctx.fill()


def night_stars(ctx, w, h, name):
    rng = kit.seeded(name)
    s = w / 1024
    for _ in range(40):
        x, y = rng.uniform(0, w), rng.uniform(0, h)
        r = rng.uniform(2, 6) * s
        kit.star_path(ctx, x, y, r, r * 0.35, 4, rng.uniform(0, 1))
        ctx.set_source_rgba(1, 1, 0.85, rng.uniform(0.6, 1))
        ctx.fill()


def lantern(ctx, w, h, name):
    """A paper lantern's warm beam (it swings in the night scenery)."""
    s = h / 36
    ctx.move_to(w * 0.1, h * 0.5)
    ctx.line_to(w * 0.98, 0)
    ctx.line_to(w * 0.98, h)
    ctx.close_path()
    ctx.set_source(kit.hgrad(w * 0.1, w, (1, 0.95, 0.6, 0.55), (1, 0.95, 0.6, 0)))
    ctx.fill()
    kit.rounded_rect(ctx, 0, h * 0.2, w * 0.16, h * 0.6, 6 * s)
    ctx.set_source(kit.vgrad(h * 0.2, h * 0.8, rgb("ffe27a"), rgb("ff9a3a")))
    kit.fill_stroke(ctx, ctx.get_source(), INK, max(1.0, 1.5 * s))


def foreground(ctx, w, h, name, pack):
    """The front of a scenery: ground at the bottom and something at each side, clear in the
    middle where the level stands."""
    rng = kit.seeded(name)
    s = h / 768 if h > 400 else h / 320 * 0.42
    base = h * 0.93
    colours = {1: (rgb("9ed86a"), rgb("5ea83a"), rgb("3f7a26")),
               2: (rgb("e0b85a"), rgb("b8863a"), rgb("7a5a2a")),
               3: (rgb("3a5a6a"), rgb("28404e"), rgb("14222a")),
               4: (rgb("fbe3a8"), rgb("e8c27a"), rgb("b08a4a"))}[pack]
    pts = hill_line(ctx, w, h, base, h * 0.05, 2.0, 0.5)
    ctx.set_source(kit.vgrad(base - h * 0.08, h, colours[0], colours[1]))
    kit.fill_stroke(ctx, ctx.get_source(), colours[2], max(1.0, 2 * s))
    # Side pieces.
    for side in (0, 1):
        x = w * (0.04 if side == 0 else 0.96)
        if pack == 1:
            trees_on(ctx, [(x, base)] * 5, rng, s * 2.4, (rgb("b5e27a"), rgb("6fb43f"),
                                                            rgb("3f7a26")), 1)
        elif pack == 2:
            trees_on(ctx, [(x, base)] * 5, rng, s * 2.6, (rgb("ffd27a"), rgb("e8843a"),
                                                            rgb("a8501a")), 1)
        elif pack == 3:
            hx = x - 40 * s if side else x - 20 * s
            kit.polygon(ctx, [(hx, base), (hx, base - 70 * s), (hx + 30 * s, base - 100 * s),
                              (hx + 60 * s, base - 70 * s), (hx + 60 * s, base)])
            kit.fill_stroke(ctx, rgb("23304a"), rgb("101828"), max(1.0, 2 * s))
            ctx.rectangle(hx + 20 * s, base - 60 * s, 18 * s, 18 * s)
            kit.set_colour(ctx, rgb("ffe27a"))
            ctx.fill()
        else:
            # Beach grass and a striped post.
            for k in range(6):
                gx = x + (k - 3) * 6 * s
                ctx.move_to(gx, base)
                ctx.curve_to(gx, base - 30 * s, gx + (k - 3) * 4 * s, base - 50 * s,
                             gx + (k - 3) * 8 * s, base - 60 * s)
            kit.set_colour(ctx, rgb("6f9a3a"))
            ctx.set_line_width(3 * s)
            ctx.stroke()
    for _ in range(int(w / 30)):
        x = rng.uniform(0, w)
        y = rng.uniform(base + h * 0.01, h)
        ctx.arc(x, y, 2.5 * s, 0, TAU)
        kit.set_colour(ctx, colours[2] + (0.5,))
        ctx.fill()


def composite(ctx, w, h, name, pack):
    """The whole first scenery in one picture, for the gameplay screen's background."""
    sky(ctx, w, h, name, pack)
    sx = h / 768
    for name2, draw, x, y, cw, ch, layer in (
            ("far", hills, 0, 220, 750, 574, 3), ("far2", hills, 749, 220, 750, 574, 3),
            ("near", hills, 0, 350, 761, 430, 2), ("near2", hills, 760, 350, 761, 430, 2)):
        ctx.save()
        ctx.translate(x * sx, y * sx)
        if name2.endswith("2"):
            hills(ctx, cw * sx, ch * sx, "Cloudbg %dFlip" % layer, layer, flip=True)
        else:
            hills(ctx, cw * sx, ch * sx, "Cloudbg %d" % layer, layer)
        ctx.restore()
    for (x, y, cw, ch) in ((675, 20, 300, 90), (60, 87, 240, 73)):
        ctx.save()
        ctx.translate(x * sx, y * sx)
        small_cloud(ctx, cw * sx, ch * sx, "cloud%d" % x)
        ctx.restore()
    foreground(ctx, w, h, name + "front", pack)


def sea_clouds(ctx, w, h, name):
    rng = kit.seeded(name)
    for k in range(4):
        cw = w * rng.uniform(0.16, 0.24)
        ch = cw * 0.35
        x = w * (k + rng.uniform(0.1, 0.5)) / 4
        y = h * rng.uniform(0.05, 0.28)
        kit.cloud_path(ctx, x, y, cw, ch, rng, 5)
        ctx.set_source(kit.vgrad(y, y + ch, (1, 1, 1, 0.95), rgb("dff2fc", 0.95)))
        ctx.fill()


def sea(ctx, w, h, name):
    """The sea at the bottom of the fourth scenery (the water strip's frames play over its
    lower edge)."""
    top = h * 0.66
    ctx.rectangle(0, top, w, h - top)
    ctx.set_source(kit.vgrad(top, h, rgb("5fd0f0"), rgb("1f8fc8"), rgb("0f5f9a")))
    ctx.fill()
    ctx.move_to(0, top)
    for k in range(41):
        x = w * k / 40
        ctx.line_to(x, top - 3 * math.sin(k * 1.3) * h / 768)
    ctx.line_to(w, top + 4)
    ctx.line_to(0, top + 4)
    ctx.close_path()
    ctx.set_source_rgba(1, 1, 1, 0.7)
    ctx.fill()


def lighthouse(ctx, w, h, name):
    """A far coast with a lighthouse, behind the sea."""
    s = w / 1024
    top = h * 0.58
    pts = hill_line(ctx, w, h * 0.7, top, h * 0.08, 1.2, 0.4)
    ctx.set_source(kit.vgrad(top - h * 0.1, h * 0.7, rgb("bfe3a0"), rgb("8fc27a")))
    ctx.fill()
    x, y = w * 0.8, pts[int(0.8 * 64)][1]
    tw, th = 36 * s, 130 * s
    kit.polygon(ctx, [(x - tw / 2, y), (x - tw * 0.35, y - th), (x + tw * 0.35, y - th),
                      (x + tw / 2, y)])
    ctx.save()
    ctx.clip_preserve()
    kit.set_colour(ctx, (1, 1, 1))
    ctx.fill()
    for k in range(3):
        ctx.rectangle(x - tw, y - th * (0.2 + k * 0.3), tw * 2, th * 0.12)
        kit.set_colour(ctx, kit.RED[1])
        ctx.fill()
    ctx.restore()
    kit.rounded_rect(ctx, x - tw * 0.45, y - th - 22 * s, tw * 0.9, 22 * s, 4 * s)
    kit.fill_stroke(ctx, rgb("fff3a0"), INK, max(1.0, 2 * s))
    kit.polygon(ctx, [(x - tw * 0.55, y - th - 22 * s), (x, y - th - 42 * s),
                      (x + tw * 0.55, y - th - 22 * s)])
    kit.fill_stroke(ctx, kit.RED[1], INK, max(1.0, 2 * s))


def water_strip(ctx, w, h, name, frame):
    """The animated water along the bottom: fifteen frames of a wave loop."""
    phase = (frame % 15) / 15 * TAU
    ctx.rectangle(0, h * 0.3, w, h * 0.7)
    ctx.set_source(kit.vgrad(h * 0.3, h, kit.WATER + (0.85,), rgb("1f7fb8", 0.95)))
    ctx.fill()
    wave = h * 0.16
    period = h * 3.2
    ctx.move_to(0, h)
    x = 0.0
    while x <= w + 1:
        y = h * 0.3 + wave * math.sin(x / period * TAU + phase)
        ctx.line_to(x, y)
        x += 2
    ctx.line_to(w, h)
    ctx.close_path()
    ctx.set_source(kit.vgrad(0, h, kit.WATER + (0.9,), rgb("2a8fcf", 0.95)))
    ctx.fill()
    x = 0.0
    first = True
    while x <= w + 1:
        y = h * 0.3 + wave * math.sin(x / period * TAU + phase)
        (ctx.move_to if first else ctx.line_to)(x, y)
        first = False
        x += 2
    ctx.set_source_rgba(1, 1, 1, 0.85)
    ctx.set_line_width(max(1.0, h * 0.06))
    ctx.stroke()
    # Glints that drift with the waves.
    for k in range(int(w / period)):
        gx = (k + 0.5) * period + period * 0.25 * math.sin(phase)
        gy = h * 0.65
        ctx.move_to(gx - h * 0.2, gy)
        ctx.line_to(gx + h * 0.2, gy)
    ctx.set_source_rgba(1, 1, 1, 0.5)
    ctx.set_line_width(max(1.0, h * 0.05))
    ctx.stroke()


def water_base(ctx, w, h, name):
    ctx.rectangle(0, 0, w, h)
    ctx.set_source(kit.vgrad(0, h, rgb("2f95d6"), rgb("136aa8")))
    ctx.fill()


def home_backdrop(ctx, w, h, name):
    """The title's backdrop: a bright sky over the sea with a little island."""
    sky(ctx, w, h, name, 1)
    s = h / 768 if h > 400 else h / 320 * 0.42
    top = h * 0.72
    ctx.rectangle(0, top, w, h - top)
    ctx.set_source(kit.vgrad(top, h, rgb("6fd3f2"), rgb("2a9ad6")))
    ctx.fill()
    ix = w * 0.16
    ctx.save()
    ctx.translate(ix, top + 4 * s)
    ctx.scale(120 * s, 36 * s)
    ctx.arc(0, 0, 1, math.pi, TAU)
    ctx.restore()
    ctx.set_source(kit.vgrad(top - 36 * s, top, kit.LEAF[0], kit.LEAF[1]))
    ctx.fill()
    # A palm.
    ctx.move_to(ix, top - 30 * s)
    ctx.curve_to(ix + 6 * s, top - 70 * s, ix + 14 * s, top - 110 * s, ix + 10 * s, top - 140 * s)
    kit.set_colour(ctx, rgb("9a6a3a"))
    ctx.set_line_width(9 * s)
    ctx.stroke()
    for k in range(5):
        a = math.pi * (1.05 + k * 0.22)
        ctx.move_to(ix + 10 * s, top - 140 * s)
        ctx.curve_to(ix + 10 * s + math.cos(a) * 30 * s, top - 160 * s + math.sin(a) * 10 * s,
                     ix + 10 * s + math.cos(a) * 60 * s, top - 140 * s + math.sin(a) * 40 * s,
                     ix + 10 * s + math.cos(a) * 80 * s, top - 120 * s + math.sin(a) * 50 * s)
        kit.set_colour(ctx, kit.LEAF[1])
        ctx.set_line_width(10 * s)
        ctx.stroke()
    for x, y, cw, ch in ((0.55, 0.08, 0.28, 0.11), (0.08, 0.2, 0.2, 0.08), (0.72, 0.3, 0.16, 0.06)):
        small_cloud_at(ctx, w * x, h * y, w * cw, h * ch, name + str(x))


def small_cloud_at(ctx, x, y, w, h, seed):
    ctx.save()
    ctx.translate(x, y)
    small_cloud(ctx, w, h, seed)
    ctx.restore()


def home_front(ctx, w, h, name):
    """The title's front: a sandy shore with grass, clear above it."""
    rng = kit.seeded(name)
    s = h / 768 if h > 400 else h / 320 * 0.42
    base = h * 0.86
    hill_line(ctx, w, h, base, h * 0.04, 1.5, 1.0)
    ctx.set_source(kit.vgrad(base - h * 0.05, h, rgb("fbe3a8"), rgb("e8c27a")))
    kit.fill_stroke(ctx, ctx.get_source(), rgb("b08a4a"), max(1.0, 2 * s))
    for side in (0.03, 0.97):
        for k in range(7):
            gx = w * side + (k - 3) * 7 * s
            ctx.move_to(gx, base + 6 * s)
            ctx.curve_to(gx, base - 30 * s, gx + (k - 3) * 5 * s, base - 60 * s,
                         gx + (k - 3) * 10 * s, base - 80 * s)
        kit.set_colour(ctx, kit.LEAF[2])
        ctx.set_line_width(4 * s)
        ctx.stroke()
    for _ in range(int(w / 60)):
        x, y = rng.uniform(0, w), rng.uniform(base + 10 * s, h)
        elements.shell_shape(ctx, x, y, 7 * s)


def fan(ctx, w, h, name):
    """A seaside pinwheel that turns on the title."""
    cx, cy, r = w / 2, h / 2, min(w, h) / 2 * 0.95
    colours = [kit.RED[1], kit.GOLD[1], rgb("4fb3e8"), kit.LEAF[1]]
    for k in range(4):
        a = k * TAU / 4
        ctx.move_to(cx, cy)
        ctx.line_to(cx + math.cos(a) * r, cy + math.sin(a) * r)
        ctx.curve_to(cx + math.cos(a + 0.6) * r, cy + math.sin(a + 0.6) * r,
                     cx + math.cos(a + 1.2) * r * 0.5, cy + math.sin(a + 1.2) * r * 0.5,
                     cx, cy)
        kit.fill_stroke(ctx, colours[k], INK, max(1.0, r * 0.04))
    ctx.arc(cx, cy, r * 0.1, 0, TAU)
    kit.fill_stroke(ctx, kit.GOLD[0], INK, max(1.0, r * 0.03))
