"""The sprite sheets: one drawer per animation, called once per cell.

A drawer gets the cell's size and the frame (i from 0 to n - 1). Most draw in a design
space of their own (the fish in 100 x 100, as the jar is) scaled to the cell, so that the
tablet's and the phone's sheets are the same drawing. Positions that matter are those where
the game lays the cell over its views; the comments say how each cell lines up."""

import math

import elements
import kit
from kit import INK, rgb

TAU = 2 * math.pi


def design(ctx, cw, ch, dw, dh):
    ctx.scale(cw / dw, ch / dh)


def ease(t):
    return t * t * (3 - 2 * t)


# ---------------------------------------------------------------- the fish

def fish(ctx, cx, cy, length, facing=-1, tail=0.0, mouth=0.0, eyes="open", tears=0.0,
         tilt=0.0, squash=1.0, blush=0.0, sweat=0.0, fins=0.0):
    """Our friendly goldfish, centred on (cx, cy), facing left (-1) or right (1).

    tail: -1 to 1, the swish of the tail; mouth: 0 shut to 1 wide open; eyes: "open",
    "wide", "happy" (closed arcs), "shut", "sad"; tears, sweat: 0 to 1."""
    L = length
    ctx.save()
    ctx.translate(cx, cy)
    ctx.rotate(tilt)
    ctx.scale(facing * -1, 1)  # drawn facing left
    ctx.scale(1 / squash, squash)
    lw = L * 0.045
    body_w, body_h = L * 0.62, L * 0.44
    # Tail.
    tx = body_w * 0.5
    sw = tail * L * 0.12
    ctx.move_to(tx - L * 0.06, 0)
    ctx.curve_to(tx + L * 0.12, -L * 0.05 + sw * 0.3, tx + L * 0.2, -L * 0.28 + sw,
                 tx + L * 0.33, -L * 0.26 + sw)
    ctx.curve_to(tx + L * 0.26, -L * 0.08 + sw, tx + L * 0.26, L * 0.08 + sw,
                 tx + L * 0.33, L * 0.26 + sw)
    ctx.curve_to(tx + L * 0.2, L * 0.28 + sw, tx + L * 0.12, L * 0.05 + sw * 0.3,
                 tx - L * 0.06, 0)
    ctx.close_path()
    ctx.set_source(kit.hgrad(tx, tx + L * 0.33, kit.FISH[1], kit.FISH[0]))
    kit.fill_stroke(ctx, ctx.get_source(), kit.FISH[2], lw)
    # Dorsal fin.
    ctx.move_to(-body_w * 0.15, -body_h * 0.42)
    ctx.curve_to(-body_w * 0.05, -body_h * (0.95 + fins * 0.1), body_w * 0.3,
                 -body_h * (0.85 + fins * 0.1), body_w * 0.35, -body_h * 0.3)
    ctx.close_path()
    kit.fill_stroke(ctx, kit.FISH[1], kit.FISH[2], lw)
    # Body.
    ctx.save()
    ctx.scale(body_w / 2, body_h / 2)
    ctx.arc(0, 0, 1, 0, TAU)
    ctx.restore()
    ctx.set_source(kit.rgrad(-body_w * 0.15, -body_h * 0.2, body_w * 0.7, kit.FISH[0], kit.FISH[1],
                             kit.FISH[2]))
    kit.fill_stroke(ctx, ctx.get_source(), kit.FISH[2], lw)
    # Belly and scales.
    ctx.save()
    ctx.scale(body_w / 2, body_h / 2)
    ctx.arc(0, 0, 1, 0, TAU)
    ctx.restore()
    ctx.save()
    ctx.clip()
    ctx.save()
    ctx.translate(0, body_h * 0.35)
    ctx.scale(body_w * 0.45, body_h * 0.28)
    ctx.arc(0, 0, 1, 0, TAU)
    ctx.restore()
    ctx.set_source_rgba(1, 0.93, 0.75, 0.8)
    ctx.fill()
    kit.set_colour(ctx, kit.FISH[2] + (0.35,))
    ctx.set_line_width(lw * 0.6)
    for i in range(3):
        x = body_w * (0.02 + i * 0.12)
        ctx.arc(x, 0, body_h * 0.16, -1.0, 1.0)
        ctx.new_sub_path()
    ctx.stroke()
    ctx.restore()
    # Side fin.
    ctx.save()
    ctx.translate(body_w * 0.05, body_h * 0.1)
    ctx.rotate(0.5 + fins * 0.5 + tail * 0.2)
    ctx.scale(L * 0.1, L * 0.05)
    ctx.arc(0.6, 0, 1, 0, TAU)
    ctx.restore()
    kit.fill_stroke(ctx, kit.FISH[0], kit.FISH[2], lw * 0.8)
    # Eye.
    ex, ey, er = -body_w * 0.22, -body_h * 0.12, L * 0.1
    if eyes in ("open", "wide", "sad"):
        r = er * (1.25 if eyes == "wide" else 1.0)
        ctx.arc(ex, ey, r, 0, TAU)
        kit.fill_stroke(ctx, (1, 1, 1), INK, lw * 0.8)
        pr = r * (0.42 if eyes == "wide" else 0.55)
        px = ex - r * (0.15 if eyes != "sad" else 0.0)
        py = ey + (r * 0.25 if eyes == "sad" else 0)
        ctx.arc(px, py, pr, 0, TAU)
        kit.set_colour(ctx, rgb("1b1b2a"))
        ctx.fill()
        ctx.arc(px - pr * 0.35, py - pr * 0.35, pr * 0.35, 0, TAU)
        ctx.set_source_rgb(1, 1, 1)
        ctx.fill()
        if eyes == "sad":
            ctx.move_to(ex - r * 1.1, ey - r * 1.1)
            ctx.line_to(ex + r * 0.8, ey - r * 1.5)
            kit.set_colour(ctx, INK)
            ctx.set_line_width(lw)
            ctx.stroke()
    else:
        ctx.set_line_width(lw * 1.2)
        kit.set_colour(ctx, INK)
        if eyes == "happy":
            ctx.arc(ex, ey + er * 0.3, er * 0.8, math.pi * 1.1, math.pi * 1.9)
        else:
            ctx.move_to(ex - er * 0.8, ey)
            ctx.line_to(ex + er * 0.8, ey)
        ctx.stroke()
    # Cheek.
    if blush > 0:
        ctx.arc(ex + er * 0.4, ey + er * 1.5, er * 0.55, 0, TAU)
        ctx.set_source_rgba(1, 0.4, 0.45, 0.5 * blush)
        ctx.fill()
    # Mouth.
    mx, my = -body_w * 0.46, body_h * 0.12
    if mouth > 0.15:
        ctx.save()
        ctx.translate(mx, my)
        ctx.scale(L * 0.045, L * 0.05 * mouth + L * 0.01)
        ctx.arc(0, 0, 1, 0, TAU)
        ctx.restore()
        kit.fill_stroke(ctx, rgb("8a1f2a"), INK, lw * 0.7)
    else:
        ctx.arc(mx + L * 0.05, my - L * 0.03, L * 0.05, math.pi * 0.55, math.pi * 1.0)
        kit.set_colour(ctx, INK)
        ctx.set_line_width(lw * 0.9)
        ctx.stroke()
    # Tears and sweat.
    if tears > 0:
        for k, side in enumerate((0.0, 0.5)):
            t = (tears + side) % 1.0
            dx, dy = ex + er * 0.2, ey + er * 0.9 + t * L * 0.35
            drop(ctx, dx, dy, L * 0.045 * (1 - t * 0.3), rgb("8fd8ff", 0.95 * (1 - t * 0.5)))
    if sweat > 0:
        drop(ctx, ex - er * 1.4, ey - er * 1.2 + sweat * L * 0.1, L * 0.05, rgb("bfeaff", 0.9))
    ctx.restore()


def drop(ctx, x, y, r, colour):
    ctx.move_to(x, y - r * 2.2)
    ctx.curve_to(x + r * 0.2, y - r * 1.2, x + r, y - r * 0.6, x + r, y)
    ctx.arc(x, y, r, 0, math.pi)
    ctx.curve_to(x - r, y - r * 0.6, x - r * 0.2, y - r * 1.2, x, y - r * 2.2)
    ctx.close_path()
    kit.set_colour(ctx, colour)
    ctx.fill_preserve()
    ctx.set_source_rgba(0.1, 0.35, 0.55, 0.6)
    ctx.set_line_width(r * 0.3)
    ctx.stroke()


def bubbles(ctx, t, x, y, spread, height, count=3, size=3.0):
    for k in range(count):
        p = (t + k / count) % 1.0
        bx = x + math.sin(p * 7 + k) * spread
        by = y - p * height
        r = size * (0.6 + p * 0.6)
        ctx.arc(bx, by, r, 0, TAU)
        ctx.set_source_rgba(1, 1, 1, 0.35 * (1 - p) + 0.2)
        ctx.fill_preserve()
        ctx.set_source_rgba(0.2, 0.5, 0.7, 0.6 * (1 - p))
        ctx.set_line_width(size * 0.25)
        ctx.stroke()


# Each fish sheet draws in the jar's 100 x 100 space, shifted by where the game lays the cell
# over the jar: a cell of height H placed with its centre at jar y c covers jar y c - H / 2
# and on. `jar_space` makes the cell's drawing use jar coordinates.
def jar_space(ctx, cw, ch, dw, dh, centre_y):
    design(ctx, cw, ch, dw, dh)
    ctx.translate(dw / 2 - 50, dh / 2 - centre_y)


FISH_L = 44
FISH_Y = 62


def fish_idle(ctx, cw, ch, i, n):
    t = i / n
    jar_space(ctx, cw, ch, 100, 100, 50)
    fish(ctx, 50, FISH_Y + math.sin(t * TAU) * 1.5, FISH_L, tail=math.sin(t * TAU),
         mouth=0.3 if 5 <= i <= 8 else 0.0, fins=math.sin(t * TAU * 2) * 0.5)
    if i >= 4:
        bubbles(ctx, (i - 4) / 13, 28, 54, 1.5, 20, count=1, size=2.2)


def fish_hit_down(ctx, cw, ch, i, n):
    # Cell 100 x 119 centred at jar (50, 40): the fish is pushed up by the fall and comes back.
    t = i / (n - 1)
    jar_space(ctx, cw, ch, 100, 119, 40)
    rise = math.sin(min(1.0, t * 1.6) * math.pi) * 34
    fish(ctx, 50, FISH_Y - rise, FISH_L, tail=math.sin(t * TAU * 3) * 0.8, mouth=0.9,
         eyes="wide", squash=1 - 0.15 * math.sin(t * math.pi))
    bubbles(ctx, t, 50, FISH_Y - rise + 14, 6, 30, count=4, size=2.5)


def fish_round(ctx, cw, ch, i, n):
    t = i / n
    jar_space(ctx, cw, ch, 100, 100, 50)
    a = t * TAU
    x = 50 + math.cos(a) * 16
    y = FISH_Y - 2 + math.sin(a) * 7
    facing = 1 if math.sin(a) < 0 else -1
    fish(ctx, x, y, FISH_L * (0.92 + 0.08 * math.sin(a)), facing=facing,
         tail=math.sin(a * 4), fins=0.4)


def fish_happy(ctx, cw, ch, i, n):
    t = i / (n - 1)
    jar_space(ctx, cw, ch, 100, 119, 40)
    hop = abs(math.sin(t * math.pi * 2)) * 18
    fish(ctx, 50, FISH_Y - hop, FISH_L, tail=math.sin(t * TAU * 4), mouth=0.6, eyes="happy",
         blush=1.0, fins=1.0)
    for k in range(3):
        a = t * TAU + k * TAU / 3
        kit.star_path(ctx, 50 + math.cos(a) * 32, FISH_Y - 26 - hop + math.sin(a) * 6, 4.5)
        ctx.set_source_rgba(*kit.GOLD[1], 0.9)
        ctx.fill()


def fish_after_spill(ctx, cw, ch, i, n):
    t = i / n
    jar_space(ctx, cw, ch, 100, 100, 50)
    look = math.sin(t * TAU)
    fish(ctx, 50 + look * 6, FISH_Y + 2, FISH_L, facing=-1 if look > 0 else 1,
         tail=math.sin(t * TAU * 2) * 0.5, eyes="sad", sweat=(t * 3) % 1.0)


def fish_breathing_hard(ctx, cw, ch, i, n):
    # Cell 100 x 150 centred at jar (50, 25): room for the gasped bubbles above the jar.
    t = i / n
    jar_space(ctx, cw, ch, 100, 150, 25)
    puff = math.sin(t * TAU * 2)
    fish(ctx, 50, FISH_Y - 4, FISH_L, tail=puff * 0.3, mouth=0.5 + 0.5 * abs(puff),
         eyes="shut" if puff > 0.6 else "open", squash=1 + 0.05 * puff)
    bubbles(ctx, t, 28, FISH_Y - 8, 4, 90, count=4, size=3.0)


def fish_scared(ctx, cw, ch, i, n):
    # Cell 100 x 110 centred at jar (50, 45).
    t = i / n
    jar_space(ctx, cw, ch, 100, 110, 45)
    shake = math.sin(t * TAU * 3) * 2.5
    fish(ctx, 50 + shake, FISH_Y, FISH_L, tail=-0.6, mouth=0.8, eyes="wide", fins=1.0)
    ctx.set_line_width(1.6)
    kit.set_colour(ctx, INK + (0.7,))
    for k in (-1, 1):
        ctx.move_to(50 + k * 28, FISH_Y - 18)
        ctx.line_to(50 + k * 34, FISH_Y - 26)
        ctx.move_to(50 + k * 31, FISH_Y - 10)
        ctx.line_to(50 + k * 39, FISH_Y - 13)
    ctx.stroke()


def fish_crying(ctx, cw, ch, i, n):
    # Cell 100 x 103 centred at jar (50, 49).
    t = i / n
    jar_space(ctx, cw, ch, 100, 103, 49)
    sob = math.sin(t * TAU * 2)
    fish(ctx, 50, FISH_Y + sob * 1.5, FISH_L, tail=sob * 0.3, mouth=0.4 + 0.3 * abs(sob),
         eyes="sad", tears=t * 2 % 1.0)


def fish_right_left(ctx, cw, ch, i, n):
    t = i / n
    jar_space(ctx, cw, ch, 100, 100, 50)
    x = 50 + math.sin(t * TAU) * 18
    facing = 1 if math.cos(t * TAU) > 0 else -1
    fish(ctx, x, FISH_Y, FISH_L, facing=facing, tail=math.sin(t * TAU * 4), fins=0.3)


def fish_sweating(ctx, cw, ch, i, n):
    t = i / n
    jar_space(ctx, cw, ch, 100, 100, 50)
    fish(ctx, 50, FISH_Y, FISH_L, tail=math.sin(t * TAU) * 0.4, mouth=0.2 if t < 0.7 else 0.0,
         eyes="shut" if 0.3 < t < 0.55 else "open", sweat=(t * 2) % 1.0, blush=0.3)


# ---------------------------------------------------------------- the jar's water

def water_body(ctx, t, wave):
    """The jar's water in the water view's space (the view stands 14 points above the jar on
    tablets): the surface near view y 48, the body reaching down about 30 points and fading
    out, inside the jar's glass."""
    top = 48
    ctx.save()
    ctx.translate(0, 14)
    elements.jar_outline(ctx, 100, 100)
    ctx.restore()
    ctx.save()
    ctx.clip()
    steps = 16

    def surface(k):
        x = 4 + 92 * k / steps
        y = top + math.sin(k / steps * TAU * 1.5 + t * TAU) * wave
        return x, y + (k / steps - 0.5) * wave * 2 * math.sin(t * TAU)

    ctx.move_to(4, top + 44)
    for k in range(steps + 1):
        ctx.line_to(*surface(k))
    ctx.line_to(96, top + 44)
    ctx.close_path()
    ctx.set_source(kit.vgrad(top - wave, top + 40, kit.WATER + (0.5,), kit.WATER + (0.45,),
                             kit.WATER + (0.0,)))
    ctx.fill()
    for k in range(steps + 1):
        (ctx.move_to if k == 0 else ctx.line_to)(*surface(k))
    ctx.set_source_rgba(1, 1, 1, 0.8)
    ctx.set_line_width(1.6)
    ctx.stroke()
    ctx.restore()


def water_still(ctx, cw, ch, i, n):
    design(ctx, cw, ch, 100, 100)
    water_body(ctx, i / n, 1.2)


def water_bounce(ctx, cw, ch, i, n):
    design(ctx, cw, ch, 100, 100)
    water_body(ctx, i / n, 4.5)
    bubbles(ctx, i / n, 50, 70, 14, 24, count=3, size=2.0)


def water_spill(ctx, cw, ch, i, n):
    """Frames 1-7: a splash out of the jar's mouth; 8-13: water pouring over one rim, 15-21
    over the other (frame 14 is empty). In 200 x 120 design units laid over the jar."""
    design(ctx, cw, ch, 200, 120)
    if i < 7:
        t = i / 6
        # Centred at jar (50, 10): the mouth sits at design (100, 60).
        for k in range(7):
            a = -math.pi / 2 + (k - 3) * 0.35
            d = 10 + t * 45
            x = 100 + math.cos(a) * d
            y = 62 + math.sin(a) * d + t * t * 40
            r = 5.5 * (1 - t * 0.5)
            drop(ctx, x, y, r, kit.WATER + (0.9 * (1 - t * 0.6),))
    elif 7 <= i <= 12 or 14 <= i <= 20:
        right = i <= 12
        t = (i - (7 if right else 14)) / 5
        # "Left" frames lie with their centre at jar (80, 20): the rim at design (90, 52);
        # the others at jar (20, 20): the rim at design (110, 52).
        rim = 90 if right else 110
        s = 1 if right else -1
        ctx.move_to(rim, 52)
        for k in range(1, 11):
            u = k / 10 * (0.3 + 0.7 * t)
            ctx.line_to(rim + s * u * 70, 52 + u * u * 90)
        ctx.set_source_rgba(*kit.WATER, 0.85 * (1 - max(0, t - 0.7) * 2))
        ctx.set_line_width(7 * (1 - t * 0.4))
        ctx.stroke()
        for k in range(4):
            u = (t + k * 0.2) % 1.0
            drop(ctx, rim + s * u * 75, 56 + u * u * 80, 3.2, kit.WATER + (0.85,))


def jar_blast(ctx, cw, ch, i, n):
    """The jar breaking: a flash, then glass shards and water flying out."""
    design(ctx, cw, ch, 200, 200)
    t = i / (n - 1)
    rng = kit.seeded("blast")
    cx, cy = 100, 100
    if t < 0.5:
        r = 30 + t * 120
        kit.star_path(ctx, cx, cy, r, r * 0.55, 9, t)
        ctx.set_source(kit.rgrad(cx, cy, r, (1, 1, 0.9, 0.95), kit.GOLD[1] + (0.8,),
                                 kit.RED[1] + (0.0,)))
        ctx.fill()
    for k in range(16):
        a = rng.uniform(0, TAU)
        speed = rng.uniform(40, 95)
        d = speed * ease(t)
        x, y = cx + math.cos(a) * d, cy + math.sin(a) * d + t * t * 30
        ctx.save()
        ctx.translate(x, y)
        ctx.rotate(a + t * 6)
        if k % 3 == 0:
            ctx.restore()
            drop(ctx, x, y, 6 * (1 - t * 0.5), kit.WATER + (0.9 * (1 - t * 0.7),))
            continue
        kit.polygon(ctx, [(-8, -3), (9, -5), (3, 6)])
        ctx.restore()
        ctx.set_source_rgba(0.85, 0.96, 1, 0.9 * (1 - t * 0.6))
        ctx.fill_preserve()
        ctx.set_source_rgba(0.24, 0.5, 0.65, 0.9 * (1 - t * 0.6))
        ctx.set_line_width(1.5)
        ctx.stroke()
    if t > 0.3:
        # The fish, startled, tumbling out.
        fish(ctx, cx + (t - 0.3) * 40, cy - 20 + (t - 0.3) ** 2 * 160, 46, tilt=t * 5,
             eyes="wide", mouth=0.9, tail=math.sin(t * 20))


def fish_jump(ctx, cw, ch, i, n, dive=False):
    """The fish leaping out of its jar and into the water: the cell (350 x 350) lies with the
    jar's centre at cell (55, 170); the water strip is near the bottom on the right."""
    design(ctx, cw, ch, 350, 350)
    t = i / (n - 1)
    sx, sy = 55, 178
    ex, ey = (300, 318) if not dive else (250, 330)
    peak = 40
    x = sx + (ex - sx) * t
    y = (1 - t) ** 2 * sy + 2 * (1 - t) * t * (peak - 60) + t * t * ey
    vy = -2 * (1 - t) * sy + 2 * (1 - 2 * t) * (peak - 60) + 2 * t * ey
    tilt = math.atan2(vy, (ex - sx)) * 0.8
    if t < 0.92:
        fish(ctx, x, y, 46, facing=1, tilt=tilt, tail=math.sin(t * 30), mouth=0.5,
             eyes="happy", blush=1, fins=1)
    if t < 0.35:
        for k in range(5):
            a = -math.pi / 2 + (k - 2) * 0.4
            d = 10 + t * 90
            drop(ctx, sx + math.cos(a) * d, sy - 40 + math.sin(a) * d + t * 60, 3.2,
                 kit.WATER + (0.9,))
    if t > 0.8:
        u = (t - 0.8) / 0.2
        for k in range(7):
            a = -math.pi / 2 + (k - 3) * 0.35
            d = 8 + u * 40
            drop(ctx, ex + math.cos(a) * d, ey - 6 + math.sin(a) * d + u * u * 20, 4,
                 kit.WATER + (0.9 * (1 - u * 0.5),))
    for k in range(3):
        u = (t * 2 + k * 0.33) % 1.0
        kit.star_path(ctx, x - 30 * (1 - u) + k * 12, y - 20 + u * 30, 5 * (1 - u) + 1)
        ctx.set_source_rgba(*kit.GOLD[1], 0.9 * (1 - u))
        ctx.fill()


# ---------------------------------------------------------------- breaking things

def shards(ctx, t, cx, cy, spread, colours, count=10, seed="shards", size=1.0):
    rng = kit.seeded(seed)
    for k in range(count):
        a = rng.uniform(0, TAU)
        d = spread * rng.uniform(0.4, 1.0) * ease(t)
        x = cx + math.cos(a) * d
        y = cy + math.sin(a) * d * 0.7 + t * t * spread * 0.4
        ctx.save()
        ctx.translate(x, y)
        ctx.rotate(a + t * 5 * (1 if k % 2 else -1))
        ctx.scale(size, size)
        kit.polygon(ctx, [(-7, -4), (8, -3), (2, 7)])
        ctx.restore()
        c = colours[k % len(colours)]
        ctx.set_source_rgba(c[0], c[1], c[2], 0.95 * (1 - t ** 2))
        ctx.fill_preserve()
        ctx.set_source_rgba(0.2, 0.35, 0.5, 0.8 * (1 - t ** 2))
        ctx.set_line_width(1.2 * size)
        ctx.stroke()


def ice_break(ctx, cw, ch, i, n):
    design(ctx, cw, ch, 150, 90)
    t = i / max(1, n - 1) if n > 1 else 0.2
    if t < 0.4:
        kit.star_path(ctx, 75, 45, 20 + t * 60, 8 + t * 20, 8)
        ctx.set_source_rgba(1, 1, 1, 0.9 * (1 - t * 2))
        ctx.fill()
    shards(ctx, t, 75, 45, 70, [kit.ICE[0], kit.ICE[1], (1, 1, 1)], count=14, seed="ice",
           size=1.3)


def bottle_break(ctx, cw, ch, i, n):
    design(ctx, cw, ch, 40, 40)
    t = i / (n - 1)
    shards(ctx, t, 20, 20, 22, [rgb("5fbf6a"), rgb("3f8f4a"), rgb("c9f0cf")], count=9,
           seed="bottle", size=0.6)
    if t < 0.5:
        for k in range(4):
            a = k * TAU / 4 + 0.5
            drop(ctx, 20 + math.cos(a) * t * 30, 20 + math.sin(a) * t * 20, 2.2,
                 rgb("8a1f3a", 0.9))


def bullet(ctx, cw, ch, i, n):
    design(ctx, cw, ch, 60, 40)
    for k in range(3):
        off = (i + k) % 3
        ctx.move_to(34 + k * 4 + off * 2, 20 - 8 + k * 8)
        ctx.line_to(54 + off * 2, 20 - 8 + k * 8)
    ctx.set_source_rgba(1, 1, 1, 0.7)
    ctx.set_line_width(2.5)
    ctx.stroke()
    ctx.arc(26, 20, 12, 0, TAU)
    ctx.set_source(kit.rgrad(22, 16, 16, rgb("8a929e"), rgb("30353d"), rgb("0e1013")))
    kit.fill_stroke(ctx, ctx.get_source(), rgb("000000"), 1.5)
    ctx.arc(22, 15, 3.5, 0, TAU)
    ctx.set_source_rgba(1, 1, 1, 0.6)
    ctx.fill()


def puff(ctx, t, cx, cy, r, seed):
    rng = kit.seeded(seed)
    for k in range(7):
        a = rng.uniform(0, TAU)
        d = r * 0.5 * ease(t)
        rr = r * rng.uniform(0.3, 0.5) * (0.5 + t)
        ctx.arc(cx + math.cos(a) * d, cy + math.sin(a) * d, rr, 0, TAU)
        ctx.new_sub_path()
    ctx.set_source(kit.rgrad(cx, cy, r * 1.2, (1, 1, 0.8, 1 - t), kit.GOLD[1] + (0.9 * (1 - t),),
                             (0.6, 0.6, 0.6, 0.6 * (1 - t))))
    ctx.fill()


def bullet_blast(ctx, cw, ch, i, n):
    design(ctx, cw, ch, 90, 75)
    t = i / (n - 1)
    puff(ctx, t, 45, 37, 34, "bulletblast")
    shards(ctx, t, 45, 37, 40, [rgb("5a606a"), rgb("30353d")], count=6, seed="bb", size=0.8)


def bomb_explode(ctx, cw, ch, i, n):
    design(ctx, cw, ch, 314, 296)
    t = i / (n - 1)
    kit.star_path(ctx, 157, 148, 40 + t * 110, 20 + t * 60, 12, t)
    ctx.set_source(kit.rgrad(157, 148, 40 + t * 110, (1, 1, 0.85, 1 - t * 0.6),
                             kit.GOLD[1] + (1 - t * 0.7,), kit.RED[1] + (0.8 * (1 - t),)))
    ctx.fill()
    puff(ctx, t, 157, 148, 120, "bomb")
    shards(ctx, t, 157, 148, 150, [kit.WOOD[1], kit.WOOD[2], rgb("3b3f48")], count=14,
           seed="bombshards", size=2.0)


def bomb_spark(ctx, cw, ch, i, n):
    """The bomb (its picture is cleared while it sparks) with its fuse burning down."""
    design(ctx, cw, ch, 320, 160)
    t = i / (n - 1)
    ctx.save()
    ctx.scale(2, 2)
    elements.bomb(ctx, 160, 80, "Bomb@2x.png")
    ctx.restore()
    # The spark runs down the fuse; the bomb glows redder towards the end.
    # The bomb's geometry as the still picture draws it (160 x 80, doubled).
    crate = 0.42 * 80
    r = min(80 - crate, 80) * 0.5
    cx, cy, r = 160, 2 * (80 - crate - r * 0.92), 2 * r
    fx = cx + r * 0.7 * (1 - t)
    fy = cy - r * 1.55 + r * 0.45 * t
    for k in range(6):
        a = k * TAU / 6 + i
        ctx.move_to(fx, fy)
        ctx.line_to(fx + math.cos(a) * 12, fy + math.sin(a) * 12)
    ctx.set_source_rgba(*kit.GOLD[0], 1)
    ctx.set_line_width(3)
    ctx.stroke()
    ctx.arc(fx, fy, 6, 0, TAU)
    ctx.set_source(kit.rgrad(fx, fy, 7, (1, 1, 1, 1), kit.GOLD[1] + (0.9,), kit.RED[1] + (0.0,)))
    ctx.fill()
    if t > 0.5:
        ctx.arc(cx, cy, r * 1.1, 0, TAU)
        ctx.set_source_rgba(1, 0.2, 0.1, 0.35 * (t - 0.5) * 2 * (0.6 + 0.4 * (i % 2)))
        ctx.fill()


# ---------------------------------------------------------------- machines

def teleport_block(ctx, cw, ch, i, n):
    """A light band sweeping over the pad (played forwards and back)."""
    design(ctx, cw, ch, 160, 40)
    t = i / (n - 1)
    x = 10 + t * 140
    ctx.rectangle(0, 0, 160, 40)
    ctx.set_source(kit.hgrad(x - 30, x + 30, (1, 1, 1, 0), (1, 1, 1, 0.55), (1, 1, 1, 0)))
    ctx.fill()
    for k in range(3):
        u = (t + k / 3) % 1.0
        kit.star_path(ctx, 20 + u * 120, 8 + k * 12, 3 + 2 * math.sin(u * math.pi), 1.2, 4)
        ctx.set_source_rgba(1, 1, 1, 0.9)
        ctx.fill()


def teleport_stars(ctx, cw, ch, i, n):
    design(ctx, cw, ch, 160, 180)
    t = i / (n - 1)
    rng = kit.seeded("tstars")
    for k in range(14):
        a = rng.uniform(0, TAU)
        d = rng.uniform(10, 70) * (1 - t * 0.6)
        x, y = 80 + math.cos(a + t * 3) * d, 90 + math.sin(a + t * 3) * d * 1.1
        r = rng.uniform(4, 9) * math.sin(math.pi * min(1, t + rng.uniform(0, 0.5)))
        kit.star_path(ctx, x, y, abs(r) + 1, (abs(r) + 1) * 0.4, 4 if k % 2 else 5)
        c = [rgb("c9a6ff"), rgb("ffffff"), rgb("8fe0ff")][k % 3]
        ctx.set_source_rgba(*c, 0.95)
        ctx.fill()
    ctx.arc(80, 90, 60 * math.sin(math.pi * t), 0, TAU)
    ctx.set_source(kit.rgrad(80, 90, 60, (1, 1, 1, 0.0), rgb("c9a6ff", 0.35), (1, 1, 1, 0)))
    ctx.fill()


def gun_fire(ctx, cw, ch, i, n):
    """The cannon (its picture is cleared while it fires) kicking back with a flash at its
    muzzle, on the right as in its still picture. The cell is shrunk over the gun's view, so
    the cannon is drawn to fill it."""
    design(ctx, cw, ch, 85, 64)
    t = i / (n - 1)
    kick = math.sin(t * math.pi) * 4
    ctx.save()
    ctx.translate(9 - kick, 4)
    elements.gun(ctx, 66, 70 * 55 / 70, "Blazing Gun@2x.png")
    ctx.restore()
    if t < 0.7:
        r = 10 + 12 * math.sin(t / 0.7 * math.pi)
        kit.star_path(ctx, 77 - kick, 16, r, r * 0.5, 7)
        ctx.set_source(kit.rgrad(77, 16, r, (1, 1, 0.9, 1), kit.GOLD[1] + (0.9,), kit.RED[1] + (0.6,)))
        ctx.fill()


def rocket_timer(ctx, cw, ch, i, n):
    """Over the rocket on its bar: a lamp that blinks faster and a bar that fills."""
    design(ctx, cw, ch, 160, 40)
    t = i / (n - 1)
    kit.rounded_rect(ctx, 18, 28, 124, 7, 3.5)
    kit.fill_stroke(ctx, rgb("2b2f36", 0.85), INK, 1)
    kit.rounded_rect(ctx, 19, 29, 122 * t, 5, 2.5)
    ctx.set_source(kit.hgrad(19, 141, kit.LEAF[0], kit.GOLD[1], kit.RED[1]))
    ctx.fill()
    on = (i // max(1, int(4 - 3 * t))) % 2 == 0
    ctx.arc(148, 10, 6, 0, TAU)
    ctx.set_source(kit.rgrad(147, 9, 7, (1, 1, 0.8) if on else rgb("7a2a20"),
                             kit.RED[1] if on else rgb("4a1a14")))
    kit.fill_stroke(ctx, ctx.get_source(), INK, 1.2)


def rocket_morph(ctx, cw, ch, i, n):
    """The rocket (its picture is cleared) firing up: it lifts off its bar and its flame
    grows behind it. The last frame stays on the rocket while it flies. The cell is laid over
    x 16 to 144 of the rocket's 160 x 40 view."""
    design(ctx, cw, ch, 128, 40)
    t = i / (n - 1)
    lift = 4 * ease(t)
    ctx.save()
    ctx.translate(30, 6 - lift)
    ctx.scale(96 / 160, 0.8)
    ctx.rectangle(0, 0, 160, 25)
    ctx.clip()
    elements.rocket(ctx, 160, 40, "Rocket@2x.png")
    ctx.restore()
    flame = 6 + 26 * ease(t)
    mid = 6 - lift + 12
    for c, s in ((kit.RED[1], 1.0), (kit.GOLD[1], 0.7), ((1, 1, 0.85), 0.4)):
        ctx.move_to(32, mid - 9 * s)
        ctx.curve_to(32 - flame * s * 0.5, mid - 7 * s, 32 - flame * s, mid - 2, 30 - flame * s, mid)
        ctx.curve_to(32 - flame * s, mid + 2, 32 - flame * s * 0.5, mid + 7 * s, 32, mid + 9 * s)
        ctx.close_path()
        ctx.set_source_rgba(*c, 0.95)
        ctx.fill()


def clamp(ctx, cw, ch, i, n):
    """The clamp's jaws snapping (the clamp's own picture is cleared)."""
    design(ctx, cw, ch, 128, 40)
    gap = [10, 4, 0][i % 3]
    kit.metal(ctx, 0, 22, 128, 18, bolts=True)
    for x in (2 + gap, 126 - gap - 42):
        kit.rounded_rect(ctx, x, 2, 42, 24, 5)
        ctx.set_source(kit.vgrad(2, 26, kit.RED[0], kit.RED[1], kit.RED[2]))
        kit.fill_stroke(ctx, ctx.get_source(), INK, 1.6)
    ctx.move_to(64, 4)
    ctx.line_to(64, 20)
    ctx.set_source_rgba(1, 1, 1, 0.6 if gap == 0 else 0)
    ctx.set_line_width(2)
    ctx.stroke()


def glue(ctx, cw, ch, i, n):
    """Green glue oozing over the block for a while, then drying."""
    design(ctx, cw, ch, 150, 38)
    t = i / (n - 1)
    rng = kit.seeded("glue")
    alpha = 0.9 if t < 0.75 else 0.9 * (1 - (t - 0.75) * 3.5)
    for k in range(7):
        x = 12 + k * 21 + rng.uniform(-3, 3)
        d = 6 + 18 * math.sin(min(1, t * 1.4) * math.pi / 2) * rng.uniform(0.5, 1)
        ctx.move_to(x - 6, 0)
        ctx.line_to(x + 6, 0)
        ctx.line_to(x + 4, d)
        ctx.arc(x, d, 4, 0, math.pi)
        ctx.close_path()
    ctx.set_source_rgba(0.55, 0.85, 0.3, max(0.0, alpha))
    ctx.fill()
    for k in range(3):
        u = (t * 3 + k / 3) % 1
        ctx.arc(30 + k * 45, 14 - u * 10, 2 + u * 2, 0, TAU)
        ctx.set_source_rgba(0.8, 1, 0.6, 0.8 * (1 - u) * max(0.0, alpha))
        ctx.fill()


# ---------------------------------------------------------------- stars, shells, power-ups

def gold_star(ctx, cx, cy, r, fill=1.0, glow=0.0):
    """A fat gold star; `fill` from 0 to 1 fills it left to right over a pale empty star."""
    kit.star_path(ctx, cx, cy, r, r * 0.5)
    ctx.set_source_rgba(1, 1, 1, 0.35)
    ctx.fill_preserve()
    kit.set_colour(ctx, rgb("b07a1a", 0.9))
    ctx.set_line_width(max(1.0, r * 0.1))
    ctx.stroke()
    if fill > 0:
        ctx.save()
        ctx.rectangle(cx - r, cy - r, 2 * r * fill, 2 * r)
        ctx.clip()
        kit.star_path(ctx, cx, cy, r, r * 0.5)
        ctx.set_source(kit.rgrad(cx - r * 0.3, cy - r * 0.3, r * 1.2, kit.GOLD[0], kit.GOLD[1],
                                 kit.GOLD[2]))
        kit.fill_stroke(ctx, ctx.get_source(), rgb("8a5a0a"), max(1.0, r * 0.1))
        ctx.restore()
    if glow > 0:
        ctx.arc(cx, cy, r * 1.3, 0, TAU)
        ctx.set_source(kit.rgrad(cx, cy, r * 1.3, (1, 1, 0.7, 0.0), (1, 1, 0.7, 0.45 * glow),
                                 (1, 1, 0.7, 0)))
        ctx.fill()


def star_fill(ctx, cw, ch, i, n, half=False):
    """Cell 1 shows nothing; then the star fills, half by frame 8 and whole by frame 16."""
    design(ctx, cw, ch, 129, 125)
    if i == 0:
        return
    total = 16
    fill = i / (total - 1)
    pop = 1 + 0.12 * math.sin(min(1, i / (total - 1)) * math.pi)
    gold_star(ctx, 64.5, 64, 54 * pop, fill=min(1.0, fill), glow=fill)


def stars_sheet(ctx, cw, ch, i, n):
    star_fill(ctx, cw, ch, i, n)


def star_slot_shining(ctx, cw, ch, i, n):
    design(ctx, cw, ch, 60, 60)
    t = i / n
    gold_star(ctx, 30, 31, 26, fill=1.0, glow=0.5 + 0.5 * math.sin(t * TAU))
    x = -10 + t * 80
    ctx.save()
    kit.star_path(ctx, 30, 31, 26, 13)
    ctx.clip()
    ctx.rectangle(x - 6, 0, 8, 60)
    ctx.set_source_rgba(1, 1, 1, 0.55)
    ctx.fill()
    ctx.restore()


def star_slot_losing(ctx, cw, ch, i, n):
    """The star that a spill has half drained: half gold, pulsing."""
    design(ctx, cw, ch, 60, 60)
    t = i / n
    gold_star(ctx, 30, 31, 26 * (1 + 0.06 * math.sin(t * TAU)), fill=0.5,
              glow=0.3 * (1 + math.sin(t * TAU)))


def wings(ctx, cw, ch, i, n):
    """An angel's wing flapping; its root is at the cell's right edge (the jar's side)."""
    design(ctx, cw, ch, 80, 80)
    t = i / n
    flap = math.sin(t * TAU)
    ctx.save()
    ctx.translate(78, 44)
    ctx.rotate(-0.25 + flap * 0.35)
    for k in range(4):
        length = 60 - k * 10
        ctx.save()
        ctx.rotate(k * 0.22)
        ctx.move_to(0, 0)
        ctx.curve_to(-length * 0.4, -14, -length * 0.8, -12, -length, -4 + k * 2)
        ctx.curve_to(-length * 0.8, 6, -length * 0.4, 8, 0, 6)
        ctx.close_path()
        ctx.set_source(kit.hgrad(-length, 0, (1, 1, 1), rgb("dbeeff")))
        kit.fill_stroke(ctx, ctx.get_source(), rgb("7a9ab8"), 1.6)
        ctx.restore()
    ctx.restore()


def shield(ctx, cw, ch, i, n):
    design(ctx, cw, ch, 120, 120)
    t = i / n
    r = 56 + 2 * math.sin(t * TAU)
    ctx.arc(60, 60, r, 0, TAU)
    ctx.set_source(kit.rgrad(60, 60, r, (0.6, 0.9, 1, 0.0), (0.6, 0.9, 1, 0.12),
                             (0.4, 0.8, 1, 0.45)))
    ctx.fill_preserve()
    ctx.set_source_rgba(0.35, 0.75, 1, 0.8)
    ctx.set_line_width(2.5)
    ctx.stroke()
    ctx.arc(60, 60, r - 6, math.pi * (1.1 + t * 2), math.pi * (1.5 + t * 2))
    ctx.set_source_rgba(1, 1, 1, 0.8)
    ctx.set_line_width(4)
    ctx.stroke()


def holy_water(ctx, cw, ch, i, n):
    """A golden halo above the jar with drops of blessed water sparkling down."""
    design(ctx, cw, ch, 120, 60)
    t = i / n
    ctx.save()
    ctx.translate(60, 22 + math.sin(t * TAU) * 2)
    ctx.scale(1, 0.3)
    ctx.arc(0, 0, 34, 0, TAU)
    ctx.restore()
    kit.set_colour(ctx, kit.GOLD[1])
    ctx.set_line_width(5)
    ctx.stroke_preserve()
    ctx.set_source_rgba(1, 1, 0.8, 0.8)
    ctx.set_line_width(2)
    ctx.stroke()
    for k in range(4):
        u = (t + k / 4) % 1.0
        x = 36 + k * 16
        drop(ctx, x, 26 + u * 30, 2.6, rgb("bfeaff", 0.9 * (1 - u)))
        kit.star_path(ctx, x + 6, 20 + u * 20, 3 * (1 - u) + 0.5, 0.8, 4)
        ctx.set_source_rgba(1, 1, 0.8, 0.9 * (1 - u))
        ctx.fill()


def shell_turning(ctx, cw, ch, i, n):
    design(ctx, cw, ch, 45, 45)
    t = i / n
    ctx.save()
    ctx.translate(22.5, 22.5)
    ctx.scale(max(0.08, abs(math.cos(t * math.pi))), 1)
    elements.shell_shape(ctx, 0, 0, 20)
    ctx.restore()
    if i % 10 == 3:
        kit.star_path(ctx, 30, 12, 5, 1.2, 4)
        ctx.set_source_rgba(1, 1, 1, 0.95)
        ctx.fill()


def shell_collected(ctx, cw, ch, i, n):
    design(ctx, cw, ch, 200, 200)
    t = i / (n - 1)
    elements.shell_shape(ctx, 100, 100 - t * 50, 26 * (1 + t * 0.6))
    ctx.push_group()
    for k in range(8):
        a = k * TAU / 8 + t
        d = 20 + t * 70
        kit.star_path(ctx, 100 + math.cos(a) * d, 100 - t * 50 + math.sin(a) * d,
                      7 * (1 - t) + 2, 2, 4)
        ctx.set_source_rgba(*kit.GOLD[0], 1)
        ctx.fill()
    ctx.pop_group_to_source()
    ctx.paint_with_alpha(1 - t * 0.7)


def clock(ctx, cw, ch, i, n):
    """A stopwatch with its hand ticking round."""
    design(ctx, cw, ch, 100, 100)
    t = i / max(1, n)
    kit.rounded_rect(ctx, 42, 6, 16, 10, 3)
    kit.fill_stroke(ctx, kit.METAL[1], INK, 2.5)
    ctx.arc(50, 56, 40, 0, TAU)
    ctx.set_source(kit.rgrad(40, 44, 50, (1, 1, 1), rgb("e9eef3")))
    kit.fill_stroke(ctx, ctx.get_source(), kit.RED[2], 7)
    for k in range(12):
        a = k * TAU / 12
        ctx.move_to(50 + math.cos(a) * 30, 56 + math.sin(a) * 30)
        ctx.line_to(50 + math.cos(a) * 34, 56 + math.sin(a) * 34)
    kit.set_colour(ctx, INK)
    ctx.set_line_width(3)
    ctx.stroke()
    a = -math.pi / 2 + t * TAU
    ctx.move_to(50, 56)
    ctx.line_to(50 + math.cos(a) * 28, 56 + math.sin(a) * 28)
    kit.set_colour(ctx, kit.RED[1])
    ctx.set_line_width(5)
    ctx.stroke()
    ctx.arc(50, 56, 5, 0, TAU)
    kit.set_colour(ctx, INK)
    ctx.fill()
