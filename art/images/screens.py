"""The pictures of the screens: start-up logos, the heads-up display, stars, achievements,
the level-complete view, pop-ups and buttons, the pack room, level select, hints, the
holiday poster and the shop."""

import math

import elements
import kit
import scenery
import sheets
from kit import INK, rgb

TAU = 2 * math.pi

PACK_NAMES = {1: "On Your Marks", 2: "Hide N Seek", 3: "Trouble in Air", 4: "Swing n Slide",
              5: "Shell Hunt", 6: "Coming Soon"}
PACK_TINTS = {1: (rgb("bff08a"), rgb("6fb43f"), rgb("3f7a26")),
              2: (rgb("ffd59a"), rgb("e8843a"), rgb("9a4a1a")),
              3: (rgb("a8b8ff"), rgb("4f5fb8"), rgb("232f6a")),
              4: (rgb("aef0ff"), rgb("3fb4e0"), rgb("1a6a9a")),
              5: (rgb("ffe6b0"), rgb("ffb84a"), rgb("a8601a")),
              6: (rgb("e6e6e6"), rgb("b0b0b0"), rgb("6a6a6a"))}


def scale_of(w, h, dw, dh):
    return min(w / dw, h / dh)


# ---------------------------------------------------------------- start-up

def publisher_splash(ctx, w, h, name):
    ctx.rectangle(0, 0, w, h)
    ctx.set_source(kit.vgrad(0, h, rgb("2f4a7a"), rgb("1b2a4a")))
    ctx.fill()
    s = h / 768 if h > 400 else h / 320 * 0.42
    cx, cy = w / 2, h * 0.44
    # An emblem: a well under a little bridge of bricks.
    kit.rounded_rect(ctx, cx - 70 * s, cy - 40 * s, 140 * s, 100 * s, 14 * s)
    ctx.set_source(kit.vgrad(cy - 40 * s, cy + 60 * s, rgb("d9a06a"), rgb("9a5a2a")))
    kit.fill_stroke(ctx, ctx.get_source(), rgb("f6e7c4"), 4 * s)
    ctx.arc(cx, cy + 60 * s, 50 * s, math.pi, TAU)
    kit.set_colour(ctx, rgb("1b2a4a"))
    ctx.fill()
    kit.text(ctx, "Brackwell", "Cheri", 84 * s, cx, cy + 130 * s, fill=rgb("f6e7c4"),
             outline=rgb("0f1a30"))
    kit.text(ctx, "presents", "The Great Escape", 30 * s, cx, cy + 190 * s, fill=rgb("cfe0ff"),
             outline=rgb("0f1a30"), outline_width=0, shadow=False)


def studio_logo(ctx, w, h, name, frame):
    """The studio's logo: a round sleepy face (frame 1), a row of thirteen dots that fill
    one by one (frames 2 to 14, shown under it) and the face with its eyes open (15). The
    face keeps to the left of the frame and the name to its right, apart from it, so that
    the developer's name can stand beside the logo once it has slid aside."""
    if 2 <= frame <= 14:
        n = frame - 1
        for k in range(13):
            x = w * (0.08 + 0.84 * k / 12)
            ctx.arc(x, h * 0.82, h * 0.05, 0, TAU)
            if k < n:
                ctx.set_source(kit.rgrad(x, h * 0.8, h * 0.06, kit.GOLD[0], kit.GOLD[2]))
            else:
                ctx.set_source_rgba(0.55, 0.45, 0.3, 0.3)
            ctx.fill()
        return
    s = h / 150
    r = 52 * s
    cx, cy = 6 * s + r, h * 0.5
    ctx.arc(cx, cy, r, 0, TAU)
    ctx.set_source(kit.rgrad(cx - r * 0.3, cy - r * 0.3, r * 1.3, rgb("ffd98a"), rgb("f0a030")))
    kit.fill_stroke(ctx, ctx.get_source(), INK, 4 * s)
    for ex in (cx - r * 0.35, cx + r * 0.35):
        if frame == 15:
            ctx.arc(ex, cy - r * 0.1, r * 0.16, 0, TAU)
            kit.fill_stroke(ctx, (1, 1, 1), INK, 2.5 * s)
            ctx.arc(ex, cy - r * 0.08, r * 0.08, 0, TAU)
            kit.set_colour(ctx, INK)
            ctx.fill()
        else:
            ctx.arc(ex, cy - r * 0.05, r * 0.14, math.pi * 1.1, math.pi * 1.9)
            kit.set_colour(ctx, INK)
            ctx.set_line_width(3 * s)
            ctx.stroke()
    ctx.arc(cx, cy + r * 0.2, r * 0.35, 0.2, math.pi - 0.2)
    ctx.set_line_width(3 * s)
    ctx.stroke()
    # The name fills the rest of the frame, a gap away from the face.
    left = cx + r + 12 * s
    room = w - 6 * s - left
    big = kit.fit_size(ctx, "VEKT", "Cheri", room * 0.9, h * 0.46)
    kit.text(ctx, "VEKT", "Cheri", big, left + room / 2, h * 0.42, fill=rgb("ffffff"),
             outline=rgb("1b2a4a"))
    small = kit.fit_size(ctx, "studio", "The Great Escape", room * 0.7, h * 0.17)
    kit.text(ctx, "studio", "The Great Escape", small, left + room / 2, h * 0.72,
             fill=rgb("ffd98a"), outline=rgb("1b2a4a"), outline_width=3 * s)


def developer_logo(ctx, w, h, name):
    """The developer's name, shown centred on the screen over the studio's logo that has slid
    aside: it is drawn in the right part of its frame, where the logo leaves room."""
    s = h / 150
    cx, room = w * 0.73, w * 0.5
    big = kit.fit_size(ctx, "Quorrin", "Cheri", room * 0.96, h * 0.62, most=96 * s)
    kit.text(ctx, "Quorrin", "Cheri", big, cx, h * 0.45,
             fill=kit.vgrad(h * 0.2, h * 0.7, rgb("9fe7ff"), rgb("3fa9e8")), outline=rgb("0f2a4a"))
    tag = kit.fit_size(ctx, "games for curious fish", "The Great Escape", room * 0.9, h * 0.18,
                       most=24 * s)
    kit.text(ctx, "games for curious fish", "The Great Escape", tag, cx, h * 0.85,
             fill=rgb("ffffff"), outline=rgb("0f2a4a"), outline_width=4 * s)


# ---------------------------------------------------------------- heads-up display

def badge(ctx, w, h, tone=kit.GOLD):
    r = min(w, h) / 2 * 0.92
    cx, cy = w / 2, h / 2
    ctx.arc(cx, cy + r * 0.06, r, 0, TAU)
    ctx.set_source_rgba(0, 0, 0, 0.25)
    ctx.fill()
    ctx.arc(cx, cy, r, 0, TAU)
    ctx.set_source(kit.rgrad(cx - r * 0.3, cy - r * 0.4, r * 1.3, tone[0], tone[1], tone[2]))
    kit.fill_stroke(ctx, ctx.get_source(), INK, max(1.0, r * 0.09))
    ctx.save()
    ctx.translate(cx, cy - r * 0.45)
    ctx.scale(r * 0.7, r * 0.35)
    ctx.arc(0, 0, 1, 0, TAU)
    ctx.restore()
    ctx.set_source_rgba(1, 1, 1, 0.35)
    ctx.fill()
    return cx, cy, r


def hud_button(ctx, w, h, name, icon):
    tone = {"retry": kit.GOLD, "pause": kit.GOLD, "holy": (rgb("e9fbff"), rgb("8fd8f5"),
                                                         rgb("3a86b8")),
            "wings": (rgb("ffffff"), rgb("dbe6f5"), rgb("7a9ab8")),
            "shield": (rgb("d8f0ff"), rgb("6fb8e8"), rgb("2a6a9a"))}[icon]
    cx, cy, r = badge(ctx, w, h, tone)
    lw = max(1.0, r * 0.16)
    kit.set_colour(ctx, INK)
    if icon == "retry":
        ctx.arc(cx, cy, r * 0.48, -0.3, math.pi * 1.6)
        ctx.set_line_width(lw)
        ctx.stroke()
        a = math.pi * 1.6
        tip = (cx + math.cos(a) * r * 0.48, cy + math.sin(a) * r * 0.48)
        kit.polygon(ctx, [(tip[0] - r * 0.28, tip[1] - r * 0.05), (tip[0] + r * 0.14, tip[1] - r * 0.3),
                          (tip[0] + r * 0.14, tip[1] + r * 0.2)])
        ctx.fill()
    elif icon == "pause":
        for x in (cx - r * 0.25, cx + r * 0.1):
            kit.rounded_rect(ctx, x, cy - r * 0.42, r * 0.16, r * 0.84, r * 0.06)
            ctx.fill()
    elif icon == "holy":
        sheets.drop(ctx, cx, cy + r * 0.2, r * 0.32, rgb("4fb3e8"))
        ctx.save()
        ctx.translate(cx, cy - r * 0.45)
        ctx.scale(1, 0.35)
        ctx.arc(0, 0, r * 0.38, 0, TAU)
        ctx.restore()
        kit.set_colour(ctx, kit.GOLD[1])
        ctx.set_line_width(lw * 0.7)
        ctx.stroke()
    elif icon == "wings":
        for s in (-1, 1):
            ctx.save()
            ctx.translate(cx, cy)
            ctx.scale(s, 1)
            ctx.move_to(r * 0.05, 0)
            ctx.curve_to(r * 0.3, -r * 0.6, r * 0.7, -r * 0.5, r * 0.75, -r * 0.2)
            ctx.curve_to(r * 0.6, r * 0.1, r * 0.4, r * 0.3, r * 0.05, r * 0.2)
            ctx.close_path()
            ctx.restore()
            kit.fill_stroke(ctx, (1, 1, 1), rgb("5a7a98"), lw * 0.5)
    elif icon == "shield":
        kit.polygon(ctx, [(cx, cy - r * 0.55), (cx + r * 0.45, cy - r * 0.35),
                          (cx + r * 0.38, cy + r * 0.2), (cx, cy + r * 0.55),
                          (cx - r * 0.38, cy + r * 0.2), (cx - r * 0.45, cy - r * 0.35)])
        ctx.set_source(kit.vgrad(cy - r * 0.5, cy + r * 0.5, kit.METAL[0], kit.METAL[2]))
        kit.fill_stroke(ctx, ctx.get_source(), INK, lw * 0.5)
        kit.star_path(ctx, cx, cy, r * 0.2)
        kit.set_colour(ctx, kit.GOLD[1])
        ctx.fill()


def star(ctx, w, h, name, style):
    r = min(w, h) / 2 * 0.95
    cx, cy = w / 2, h / 2 + r * 0.04
    lw = max(1.0, r * 0.1)
    if style == "grey":
        kit.star_path(ctx, cx, cy, r, r * 0.5)
        ctx.set_source(kit.vgrad(cy - r, cy + r, rgb("d8d8d8"), rgb("9a9a9a")))
        kit.fill_stroke(ctx, ctx.get_source(), rgb("5a5a5a"), lw)
    elif style == "empty":
        kit.star_path(ctx, cx, cy, r, r * 0.5)
        ctx.set_source_rgba(0.35, 0.22, 0.1, 0.35)
        kit.fill_stroke(ctx, ctx.get_source(), rgb("8a5a2a"), lw)
    else:
        sheets.gold_star(ctx, cx, cy, r, fill=0.5 if style == "half" else 1.0)


# ---------------------------------------------------------------- achievements

def wood_panel(ctx, x, y, w, h, name, tone=kit.WOOD, radius=None):
    kit.wood(ctx, x, y, w, h, kit.seeded(name), radius=radius if radius is not None else
             min(w, h) * 0.25, nails=False, tone=tone)


def achievement_bar(ctx, w, h, name):
    """The level-start bar: a cream board in a thin wooden rim, with the dark-green
    descriptions and counts on the cream right up to the board's edge (the counts end 7/907
    of the width from it), and a deep green band down the left behind the coins and the
    yellow titles, which read poorly on anything light."""
    s = h / 142
    rim = 3 * s
    wood_panel(ctx, 0, 0, w, h, name, radius=24 * s)
    kit.rounded_rect(ctx, rim, rim, w - 2 * rim, h - 2 * rim, 21 * s)
    ctx.set_source(kit.vgrad(0, h, rgb("fffaf0"), rgb("f8e9c4")))
    ctx.fill()
    # The titles' band: the longest title ends about 241/907 of the way across, the
    # descriptions start at 250/907.
    band = w * 247 / 907
    kit.rounded_rect(ctx, rim, rim, band - rim, h - 2 * rim, 21 * s)
    ctx.set_source(kit.vgrad(0, h, rgb("3f7a26"), rgb("2a5418")))
    ctx.fill()
    ctx.move_to(band, rim + 4 * s)
    ctx.line_to(band, h - rim - 4 * s)
    kit.set_colour(ctx, rgb("b0864a"))
    ctx.set_line_width(2 * s)
    ctx.stroke()


def achievement_banner(ctx, w, h, name):
    """The bar that slides down when an achievement is confirmed: a cream board in a wooden
    rim with a gold medal at its left; the game writes the title and the text over the rest."""
    wood_panel(ctx, 0, 0, w, h, name, radius=h * 0.35)
    rim = h * 0.08
    kit.rounded_rect(ctx, rim, rim, w - 2 * rim, h - 2 * rim, h * 0.3)
    ctx.set_source(kit.vgrad(0, h, rgb("fffaf0"), rgb("f8e9c4")))
    ctx.fill()
    cx, cy, r = h * 0.5 + rim, h / 2 + h * 0.06, h * 0.27
    ctx.move_to(cx - r * 0.6, cy - r * 1.5)
    ctx.line_to(cx, cy - r * 0.2)
    ctx.line_to(cx + r * 0.6, cy - r * 1.5)
    kit.set_colour(ctx, kit.RED[1])
    ctx.set_line_width(r * 0.45)
    ctx.stroke()
    ctx.arc(cx, cy, r, 0, TAU)
    ctx.set_source(kit.rgrad(cx - r * 0.3, cy - r * 0.3, r * 1.3, kit.GOLD[0], kit.GOLD[1],
                             kit.GOLD[2]))
    kit.fill_stroke(ctx, ctx.get_source(), INK, 1.5)
    kit.star_path(ctx, cx, cy, r * 0.5)
    ctx.set_source_rgba(1, 1, 1, 0.85)
    ctx.fill()


def coin(ctx, w, h, name):
    r = min(w, h) / 2 * 0.92
    cx, cy = w / 2, h / 2
    ctx.arc(cx, cy, r, 0, TAU)
    ctx.set_source(kit.rgrad(cx - r * 0.3, cy - r * 0.3, r * 1.3, kit.GOLD[0], kit.GOLD[1],
                             kit.GOLD[2]))
    kit.fill_stroke(ctx, ctx.get_source(), rgb("8a5a0a"), max(1.0, r * 0.12))
    kit.star_path(ctx, cx, cy, r * 0.55)
    ctx.set_source_rgba(1, 1, 0.85, 0.9)
    ctx.fill()


def achievement_tile(ctx, w, h, name, done):
    tone = (rgb("fff3a0"), rgb("ffd84a"), rgb("b08a1a")) if done else (
        rgb("d8f5a0"), rgb("8fd05a"), rgb("4f8a2a"))
    kit.rounded_rect(ctx, 2, 2, w - 4, h - 4, h * 0.28)
    ctx.set_source(kit.vgrad(0, h, tone[0], tone[1]))
    kit.fill_stroke(ctx, ctx.get_source(), tone[2], 3)
    kit.shine(ctx, 10, 5, w - 20, h * 0.25, 0.5)
    # A medal on the left (the title starts at x 65).
    cx, cy, r = 32, h / 2, h * 0.32
    ctx.move_to(cx - r * 0.6, cy - r * 1.4)
    ctx.line_to(cx, cy)
    ctx.line_to(cx + r * 0.6, cy - r * 1.4)
    kit.set_colour(ctx, kit.RED[1] if done else rgb("7a9a5a"))
    ctx.set_line_width(r * 0.45)
    ctx.stroke()
    ctx.arc(cx, cy + r * 0.2, r, 0, TAU)
    ctx.set_source(kit.rgrad(cx - r * 0.3, cy - r * 0.1, r * 1.3, kit.GOLD[0] if done else
                             rgb("eeeeee"), kit.GOLD[1] if done else rgb("b0b0b0"),
                             kit.GOLD[2] if done else rgb("7a7a7a")))
    kit.fill_stroke(ctx, ctx.get_source(), INK, 2)
    kit.star_path(ctx, cx, cy + r * 0.2, r * 0.5)
    ctx.set_source_rgba(1, 1, 1, 0.8)
    ctx.fill()


# ---------------------------------------------------------------- level complete

def praise(ctx, w, h, name, words):
    size = kit.fit_size(ctx, words, "Cheri", w * 0.9, h * 0.86, most=h * 1.3)
    grad = kit.vgrad(h * 0.1, h * 0.9, kit.GOLD[0], kit.GOLD[1], rgb("ff8a2a"))
    kit.text(ctx, words, "Cheri", size, w / 2, h / 2, fill=grad, outline=INK,
             outline_width=max(1.5, size * 0.14))


def high_score(ctx, w, h, name):
    cx, cy = w / 2, h / 2
    kit.star_path(ctx, cx, cy, h * 0.48, h * 0.36, 16)
    ctx.set_source(kit.rgrad(cx, cy, h * 0.5, kit.GOLD[0], kit.GOLD[1], rgb("ff8a2a")))
    kit.fill_stroke(ctx, ctx.get_source(), INK, 6)
    kit.text(ctx, "High", "Cheri", h * 0.22, cx, cy - h * 0.1, fill=(1, 1, 1), outline=INK)
    kit.text(ctx, "Score!", "Cheri", h * 0.22, cx, cy + h * 0.14, fill=(1, 1, 1), outline=INK)


# ---------------------------------------------------------------- pop-ups and buttons

def popup(ctx, w, h, name):
    """A parchment board in a wooden frame."""
    s = min(w, h) / 400
    wood_panel(ctx, 4 * s, 4 * s, w - 8 * s, h - 8 * s, name, radius=40 * s)
    kit.rounded_rect(ctx, 24 * s, 24 * s, w - 48 * s, h - 48 * s, 28 * s)
    ctx.set_source(kit.rgrad(w / 2, h / 2, max(w, h) * 0.6, rgb("fffaf0"), rgb("f6e3b8")))
    kit.fill_stroke(ctx, ctx.get_source(), rgb("b0864a"), 3 * s)
    for x, y in ((24, 24), (w / s - 24, 24), (24, h / s - 24), (w / s - 24, h / s - 24)):
        ctx.arc(x * s, y * s, 7 * s, 0, TAU)
        ctx.set_source(kit.rgrad(x * s - 2 * s, y * s - 2 * s, 8 * s, kit.METAL[0], kit.METAL[2]))
        ctx.fill()


def popup_frame(w, h, entry=None):
    """The pop-up's board is the whole picture; its wooden frame is 24 units wide."""
    s = min(w, h) / 400
    return (0, 0, w, h), (24 * s,) * 4


def plank_button(ctx, w, h, name):
    """A plain wooden button: the game writes its title over it."""
    kit.wood(ctx, 1, 1, w - 2, h - 2, kit.seeded(name), radius=h * 0.35, nails=False,
             tone=(rgb("ffe0a0"), rgb("f0b45a"), rgb("b0702a")))


def check_box(ctx, w, h, name, ticked):
    s = min(w, h)
    kit.rounded_rect(ctx, s * 0.06, s * 0.06, w - s * 0.12, h - s * 0.12, s * 0.2)
    ctx.set_source(kit.vgrad(0, h, (1, 1, 1), rgb("e8e0d0")))
    kit.fill_stroke(ctx, ctx.get_source(), INK, max(1.0, s * 0.08))
    if ticked:
        ctx.move_to(w * 0.22, h * 0.52)
        ctx.line_to(w * 0.42, h * 0.74)
        ctx.line_to(w * 0.8, h * 0.24)
        kit.set_colour(ctx, kit.LEAF[2])
        ctx.set_line_width(s * 0.16)
        ctx.stroke()


def switch(ctx, w, h, name, label, chosen):
    tone = (kit.LEAF if label == "ON" else kit.RED) if chosen else (
        rgb("f2f2f2"), rgb("c8c8c8"), rgb("7a7a7a"))
    kit.rounded_rect(ctx, 1, 1, w - 2, h - 2, h * 0.4)
    ctx.set_source(kit.vgrad(0, h, tone[0], tone[1]))
    kit.fill_stroke(ctx, ctx.get_source(), tone[2], max(1.0, h * 0.06))
    size = kit.fit_size(ctx, label, "The Great Escape", w * 0.7, h * 0.6)
    kit.text(ctx, label, "The Great Escape", size, w / 2, h / 2,
             fill=(1, 1, 1) if chosen else rgb("6a6a6a"), outline=tone[2] if chosen else
             rgb("ffffff"), outline_width=size * 0.1, shadow=False)


# ---------------------------------------------------------------- pack room and level select

def jar_with_fish(ctx, cx, cy, size):
    """The jar and its fish as the game shows them, for pictures of the menus."""
    ctx.save()
    ctx.translate(cx - size / 2, cy - size / 2)
    elements.jar_back(ctx, size, size, "menu")
    ctx.save()
    ctx.scale(size / 100, size / 100)
    sheets.fish(ctx, 50, 62, 44, tail=0.4, mouth=0.2, blush=0.6)
    sheets.water_body(ctx, 0.2, 1.2)
    ctx.restore()
    elements.jar_glass(ctx, size, size, "menu")
    ctx.restore()


def pack_button(ctx, w, h, name, pack, locked=False):
    s = w / 470
    tone = PACK_TINTS[pack]
    kit.rounded_rect(ctx, 10 * s, 14 * s, w - 20 * s, h - 24 * s, 40 * s)
    ctx.set_source_rgba(0, 0, 0, 0.25)
    ctx.fill()
    kit.rounded_rect(ctx, 6 * s, 6 * s, w - 20 * s, h - 24 * s, 40 * s)
    ctx.set_source(kit.vgrad(0, h, tone[0], tone[1]))
    kit.fill_stroke(ctx, ctx.get_source(), tone[2], 6 * s)
    # The pack's little world in a window.
    wx, wy, ww, wh = 36 * s, 36 * s, w - 80 * s, h * 0.56
    ctx.save()
    kit.rounded_rect(ctx, wx, wy, ww, wh, 26 * s)
    ctx.clip_preserve()
    if pack <= 4:
        scenery.sky(ctx, w, h, "packsky%d" % pack, pack)
        ctx.save()
        ctx.translate(wx, wy + wh * 0.45)
        if pack == 1:
            scenery.hills(ctx, ww, wh * 0.6, "packhills", 2)
        elif pack == 2:
            scenery.near_ridge(ctx, ww, wh * 0.6, "packridge", 2)
        elif pack == 3:
            scenery.night_cloud(ctx, ww * 0.5, wh * 0.2, "packnight")
        else:
            scenery.sea(ctx, ww, wh * 0.55, "packsea")
        ctx.restore()
        jar_with_fish(ctx, wx + ww / 2, wy + wh * 0.55, wh * 0.55)
    elif pack == 5:
        ctx.set_source(kit.vgrad(wy, wy + wh, rgb("7fd9f7"), rgb("fbe3a8")))
        ctx.paint()
        for k in range(6):
            elements.shell_shape(ctx, wx + ww * (0.15 + 0.14 * k), wy + wh * (0.45 + 0.2 * (k % 2)),
                                 22 * s)
    else:
        ctx.set_source(kit.vgrad(wy, wy + wh, rgb("d0d0d0"), rgb("a0a0a0")))
        ctx.paint()
        kit.text(ctx, "?", "Cheri", wh * 0.7, wx + ww / 2, wy + wh / 2, fill=(1, 1, 1),
                 outline=rgb("6a6a6a"))
    ctx.restore()
    kit.rounded_rect(ctx, wx, wy, ww, wh, 26 * s)
    kit.set_colour(ctx, tone[2])
    ctx.set_line_width(5 * s)
    ctx.stroke()
    title = PACK_NAMES[pack]
    size = kit.fit_size(ctx, title, "Cheri", w * 0.8, h * 0.14, most=56 * s)
    kit.text(ctx, title, "Cheri", size, w / 2 - 4 * s, h * 0.8, fill=kit.TEXT_YELLOW, outline=INK)
    if locked:
        # The shade lies on the card alone: the picture's corners stay clear.
        ctx.save()
        kit.rounded_rect(ctx, 6 * s, 6 * s, w - 20 * s, h - 24 * s, 40 * s)
        ctx.clip()
        ctx.set_source_rgba(0.1, 0.1, 0.15, 0.45)
        ctx.paint()
        for a in (0.55, -0.55):
            ctx.save()
            ctx.translate(w / 2, h * 0.42)
            ctx.rotate(a)
            for k in range(-6, 7):
                ctx.save()
                ctx.translate(k * 34 * s, 0)
                ctx.scale(20 * s, 11 * s)
                ctx.arc(0, 0, 1, 0, TAU)
                ctx.restore()
                kit.set_colour(ctx, rgb("8a929e"))
                ctx.set_line_width(6 * s)
                ctx.stroke()
            ctx.restore()
        ctx.restore()
        padlock(ctx, w / 2, h * 0.42, 70 * s)


def padlock(ctx, cx, cy, size):
    lw = size * 0.07
    ctx.arc(cx, cy - size * 0.2, size * 0.32, math.pi, TAU)
    kit.set_colour(ctx, rgb("6a707a"))
    ctx.set_line_width(size * 0.14)
    ctx.stroke()
    kit.rounded_rect(ctx, cx - size * 0.5, cy - size * 0.2, size, size * 0.8, size * 0.14)
    ctx.set_source(kit.vgrad(cy - size * 0.2, cy + size * 0.6, kit.GOLD[0], kit.GOLD[1], kit.GOLD[2]))
    kit.fill_stroke(ctx, ctx.get_source(), INK, lw)
    ctx.arc(cx, cy + size * 0.12, size * 0.1, 0, TAU)
    kit.set_colour(ctx, INK)
    ctx.fill()
    kit.polygon(ctx, [(cx - size * 0.05, cy + size * 0.15), (cx + size * 0.05, cy + size * 0.15),
                      (cx + size * 0.07, cy + size * 0.4), (cx - size * 0.07, cy + size * 0.4)])
    ctx.fill()


def level_screen_board(w, h):
    """Where level select's board lies in its picture, and its frame's width: around the
    scrolling list of level buttons (66 to 578 points on the tablet, 12 to 260 on phones),
    above the star total and the Back button."""
    if h > 400:
        return (w * 0.07, 44, w * 0.86, 556), 18
    s = h / 320 * 0.42
    return (w * 0.07, 6, w * 0.86, 262), 18 * s


def level_screen_frame(w, h, entry=None):
    board, border = level_screen_board(w, h)
    return board, (border,) * 4


def level_screen(ctx, w, h, name, pack):
    """Level select's background: the pack's sky and hills behind a big wooden board."""
    scenery.sky(ctx, w, h, name, pack)
    (bx, by, bw, bh), border = level_screen_board(w, h)
    s = border / 18
    ctx.save()
    ctx.translate(0, h * 0.55)
    if pack == 1:
        scenery.hills(ctx, w, h * 0.45, "lshills", 2)
    elif pack == 2:
        scenery.near_ridge(ctx, w, h * 0.45, "lsridge", 2)
    elif pack == 3:
        scenery.far_ridge(ctx, w, h * 0.45, "lsnight", 3)
        ctx.rectangle(0, 0, w, h)
        ctx.set_source_rgba(0.05, 0.08, 0.2, 0.55)
        ctx.fill()
    else:
        scenery.sea(ctx, w, h * 0.45, "lssea")
    ctx.restore()
    kit.wood(ctx, bx, by, bw, bh, kit.seeded(name), radius=30 * s, nails=False)
    kit.rounded_rect(ctx, bx + 18 * s, by + 18 * s, bw - 36 * s, bh - 36 * s, 20 * s)
    ctx.set_source_rgba(1, 0.96, 0.86, 0.45)
    ctx.fill()


def level_button(ctx, w, h, name, tint, locked=False):
    tone = PACK_TINTS[tint]
    s = min(w, h)
    kit.rounded_rect(ctx, s * 0.05, s * 0.08, w - s * 0.1, h - s * 0.1, s * 0.22)
    ctx.set_source_rgba(0, 0, 0, 0.25)
    ctx.fill()
    kit.rounded_rect(ctx, s * 0.04, s * 0.03, w - s * 0.1, h - s * 0.1, s * 0.22)
    if locked:
        ctx.set_source(kit.vgrad(0, h, rgb("d8d8d8"), rgb("9a9a9a")))
        kit.fill_stroke(ctx, ctx.get_source(), rgb("5a5a5a"), max(1.0, s * 0.05))
        padlock(ctx, w / 2, h * 0.42, s * 0.42)
    else:
        ctx.set_source(kit.vgrad(0, h, tone[0], tone[1]))
        kit.fill_stroke(ctx, ctx.get_source(), tone[2], max(1.0, s * 0.05))
        kit.shine(ctx, s * 0.12, s * 0.08, w - s * 0.3, h * 0.25, 0.55)


def header(ctx, w, h, name):
    """A ribbon banner for the reward pack's rows."""
    ctx.move_to(0, h * 0.2)
    ctx.line_to(h * 0.6, h * 0.5)
    ctx.line_to(0, h * 0.9)
    ctx.line_to(h * 1.4, h * 0.9)
    ctx.line_to(h * 1.4, h * 0.2)
    ctx.close_path()
    ctx.move_to(w, h * 0.2)
    ctx.line_to(w - h * 0.6, h * 0.5)
    ctx.line_to(w, h * 0.9)
    ctx.line_to(w - h * 1.4, h * 0.9)
    ctx.line_to(w - h * 1.4, h * 0.2)
    ctx.close_path()
    kit.fill_stroke(ctx, rgb("d9843a"), INK, max(1.0, h * 0.05))
    kit.rounded_rect(ctx, h, h * 0.04, w - 2 * h, h * 0.8, h * 0.15)
    ctx.set_source(kit.vgrad(0, h, rgb("ffd98a"), rgb("f0a030")))
    kit.fill_stroke(ctx, ctx.get_source(), INK, max(1.0, h * 0.05))


# ---------------------------------------------------------------- the holiday poster

def poster(ctx, w, h, name):
    rng = kit.seeded(name)
    s = h / 768 if h > 400 else h / 320 * 0.42
    ctx.rectangle(0, 0, w, h)
    ctx.set_source(kit.vgrad(0, h, rgb("1f3a7a"), rgb("4a6ab8"), rgb("cfe4ff")))
    ctx.fill()
    scenery.hill_line(ctx, w, h, h * 0.8, h * 0.06, 1.4, 0.6)
    ctx.set_source(kit.vgrad(h * 0.7, h, (1, 1, 1), rgb("dbe9f7")))
    ctx.fill()
    for _ in range(int(120 * w / 1024)):
        x, y = rng.uniform(0, w), rng.uniform(0, h)
        ctx.arc(x, y, rng.uniform(1.5, 4) * s, 0, TAU)
        ctx.set_source_rgba(1, 1, 1, rng.uniform(0.5, 0.95))
        ctx.fill()
    # A fir tree with lights, and the jar in a scarf.
    tx, ty = w * 0.2, h * 0.82
    ctx.rectangle(tx - 16 * s, ty - 20 * s, 32 * s, 46 * s)
    kit.fill_stroke(ctx, rgb("7a4a22"), INK, 3 * s)
    # Three tiers from the bottom up, each a little narrower, its skirt lying over the tier
    # below: the outline of a lower tier never shows through the one above it.
    for k in range(3):
        base, top, half = ty - k * 75 * s, ty - (140 + k * 70) * s, (120 - k * 30) * s
        ctx.move_to(tx, top)
        ctx.line_to(tx + half, base)
        ctx.curve_to(tx + half * 0.4, base + 14 * s, tx - half * 0.4, base + 14 * s,
                     tx - half, base)
        ctx.close_path()
        ctx.set_source(kit.vgrad(top, base, kit.LEAF[1], kit.LEAF[2]))
        kit.fill_stroke(ctx, ctx.get_source(), rgb("1f4a18"), 3 * s)
    kit.star_path(ctx, tx, ty - 286 * s, 22 * s)
    kit.fill_stroke(ctx, kit.GOLD[1], INK, 2 * s)
    # Lights hang on the tiers, inside each tier's slopes.
    for k in range(12):
        tier = k % 3
        base, top, half = ty - tier * 75 * s, ty - (140 + tier * 70) * s, (120 - tier * 30) * s
        y = base - rng.uniform(0.15, 0.6) * (base - top)
        reach = half * (y - top) / (base - top) * 0.75
        ctx.arc(tx + rng.uniform(-reach, reach), y, 6 * s, 0, TAU)
        kit.set_colour(ctx, [kit.RED[1], kit.GOLD[1], rgb("4fb3e8")][(k + k // 3) % 3])
        ctx.fill()
    jar_with_fish(ctx, w * 0.7, h * 0.62, 220 * s)
    ctx.save()
    ctx.translate(w * 0.7, h * 0.62 - 80 * s)
    kit.rounded_rect(ctx, -70 * s, -8 * s, 140 * s, 22 * s, 10 * s)
    kit.fill_stroke(ctx, kit.RED[1], INK, 2 * s)
    ctx.restore()
    kit.text(ctx, "Happy Holidays!", "Cheri", 86 * s, w / 2, h * 0.13, fill=kit.TEXT_YELLOW,
             outline=INK)
    kit.text(ctx, "A gift of 500 shells for you", "The Great Escape", 40 * s, w / 2,
             h * 0.25, fill=(1, 1, 1), outline=rgb("1f3a7a"), outline_width=5 * s)
    elements.shell_shape(ctx, w * 0.7, h * 0.88, 26 * s)


# ---------------------------------------------------------------- hints

def arrow(ctx, w, h, name, colour):
    """A fat arrow pointing left: the game turns it by -45, -135 or 180 degrees so that it
    points down-left, down-right or right, the way its pulse goes."""
    tone = (kit.GOLD if colour == "Yellow" else kit.RED)
    kit.polygon(ctx, [(w * 0.96, h * 0.32), (w * 0.45, h * 0.32), (w * 0.45, h * 0.08),
                      (w * 0.04, h * 0.5), (w * 0.45, h * 0.92), (w * 0.45, h * 0.68),
                      (w * 0.96, h * 0.68)])
    ctx.set_source(kit.vgrad(0, h, tone[0], tone[1], tone[2]))
    kit.fill_stroke(ctx, ctx.get_source(), INK, max(1.0, h * 0.07))


def track(ctx, w, h, name, short=False):
    """The dotted track under the demonstrating hand, arrowheads at both ends."""
    y = h / 2
    n = max(4, int(w / (h * 1.2)))
    for k in range(1, n):
        ctx.arc(w * k / n, y, h * 0.18, 0, TAU)
        ctx.set_source_rgba(1, 1, 1, 0.95)
        ctx.fill_preserve()
        kit.set_colour(ctx, INK)
        ctx.set_line_width(max(0.8, h * 0.05))
        ctx.stroke()
    for end in (0, 1):
        x = w * 0.02 if end == 0 else w * 0.98
        d = 1 if end == 0 else -1
        kit.polygon(ctx, [(x, y), (x + d * h * 0.9, y - h * 0.45), (x + d * h * 0.9, y + h * 0.45)])
        kit.fill_stroke(ctx, kit.GOLD[1], INK, max(0.8, h * 0.05))


def hand(ctx, w, h, name):
    """A white cartoon glove pointing down with its first finger."""
    s = w / 63
    ctx.save()
    ctx.scale(s, h / 100)
    ctx.move_to(24, 6)
    ctx.curve_to(24, 0, 34, 0, 34, 6)
    ctx.line_to(34, 40)
    ctx.curve_to(38, 34, 46, 36, 46, 42)
    ctx.curve_to(50, 38, 58, 40, 58, 48)
    ctx.line_to(58, 70)
    ctx.curve_to(58, 86, 48, 96, 34, 96)
    ctx.line_to(26, 96)
    ctx.curve_to(14, 96, 8, 86, 6, 74)
    ctx.line_to(4, 56)
    ctx.curve_to(4, 50, 12, 50, 14, 56)
    ctx.line_to(24, 64)
    ctx.close_path()
    ctx.restore()
    ctx.set_source(kit.vgrad(0, h, (1, 1, 1), rgb("e3e8ee")))
    kit.fill_stroke(ctx, ctx.get_source(), INK, max(1.0, 2.5 * s))
    ctx.save()
    ctx.scale(s, h / 100)
    ctx.move_to(36, 84)
    ctx.line_to(52, 84)
    ctx.restore()
    kit.set_colour(ctx, INK)
    ctx.set_line_width(max(1.0, 2 * s))
    ctx.stroke()


def danger_strip(ctx, w, h, name, frame):
    """Yellow hazard stripes with dark edges that move along (eight frames of a loop), thin
    red rails above and below. Level 59 lays the strip over its clamp, so the band is mostly
    see-through: the stripes are faint and the gaps between them clear, and the clamp, its
    colours and its slide read through it."""
    rail = max(1.0, h * 0.05)
    step = h * 1.6
    off = (frame - 1) / 8 * step
    ctx.save()
    ctx.rectangle(0, rail, w, h - 2 * rail)
    ctx.clip()
    x = -step * 2 + off
    while x < w + step:
        kit.polygon(ctx, [(x, h), (x + step * 0.4, h), (x + step * 0.4 + h, 0), (x + h, 0)])
        x += step
    kit.set_colour(ctx, kit.GOLD[1] + (0.4,))
    ctx.fill_preserve()
    ctx.set_source_rgba(0.1, 0.1, 0.1, 0.55)
    ctx.set_line_width(max(1.0, h * 0.03))
    ctx.stroke()
    ctx.restore()
    ctx.rectangle(0, 0, w, rail)
    ctx.rectangle(0, h - rail, w, rail)
    kit.set_colour(ctx, kit.RED[1] + (0.6,))
    ctx.fill()


# ---------------------------------------------------------------- shop

def stamp(ctx, w, h, name, number):
    """A postage stamp with a picture of the fish's world, perforated round its edge."""
    s = w / 240
    r = 7 * s
    ctx.rectangle(0, 0, w, h)
    ctx.set_source_rgb(1, 1, 1)
    ctx.fill()
    ctx.set_operator(0)  # clear: the perforation
    n = int(w / (3 * r))
    for k in range(n + 1):
        x = w * k / n
        for y in (0, h):
            ctx.arc(x, y, r, 0, TAU)
            ctx.fill()
    m = int(h / (3 * r))
    for k in range(m + 1):
        y = h * k / m
        for x in (0, w):
            ctx.arc(x, y, r, 0, TAU)
            ctx.fill()
    ctx.set_operator(2)  # over
    ix, iy, iw, ih = 18 * s, 18 * s, w - 36 * s, h - 70 * s
    ctx.save()
    ctx.rectangle(ix, iy, iw, ih)
    ctx.clip()
    pack = number
    scenery.sky(ctx, w, h, "stampsky%d" % number, pack)
    ctx.save()
    ctx.translate(ix, iy + ih * 0.55)
    scenery.hills(ctx, iw, ih * 0.45, "stamphills", 2) if number != 4 else scenery.sea(
        ctx, iw, ih * 0.45, "stampsea")
    ctx.restore()
    if number == 1:
        sheets.fish(ctx, w / 2, iy + ih * 0.4, iw * 0.6, facing=1, tail=0.5, eyes="happy",
                    blush=1, fins=1)
    elif number == 2:
        jar_with_fish(ctx, w / 2, iy + ih * 0.45, iw * 0.55)
    elif number == 3:
        for k in range(3):
            elements.shell_shape(ctx, ix + iw * (0.25 + 0.25 * k), iy + ih * 0.6, iw * 0.12)
    else:
        ctx.save()
        ctx.translate(w / 2, iy + ih * 0.42)
        sheets.gold_star(ctx, 0, 0, iw * 0.3, fill=1.0, glow=1.0)
        ctx.restore()
    ctx.restore()
    ctx.rectangle(ix, iy, iw, ih)
    kit.set_colour(ctx, INK)
    ctx.set_line_width(2 * s)
    ctx.stroke()
    kit.text(ctx, "Tottermere  %d" % number, "The Great Escape", 26 * s, w / 2, h - 28 * s,
             fill=kit.RED[2], outline_width=0, shadow=False)


def stamp_locked(ctx, w, h, name, number):
    """A stamp not bought yet, as the shop's row shows it: the stamp behind a misty veil with
    a padlock, so that the player sees what the shells buy."""
    stamp(ctx, w, h, name, number)
    ctx.save()
    ctx.set_operator(5)  # atop: the veil lies on the stamp alone
    ctx.set_source_rgba(0.93, 0.9, 0.84, 0.55)
    ctx.paint()
    ctx.restore()
    padlock(ctx, w * 0.72, h * 0.68, min(w, h) * 0.36)


def movie_stamp(ctx, w, h, name):
    """The movie's picture in the shop: a strip of film with the fish on its frames."""
    s = min(w, h)
    kit.rounded_rect(ctx, s * 0.04, h * 0.1, w - s * 0.08, h * 0.8, s * 0.08)
    kit.fill_stroke(ctx, rgb("2e2a2a"), INK, max(1.0, s * 0.03))
    holes = 4
    for k in range(holes):
        x = w * (0.14 + 0.24 * k)
        for y in (h * 0.15, h * 0.79):
            kit.rounded_rect(ctx, x, y, w * 0.1, h * 0.06, s * 0.01)
            ctx.set_source_rgb(0.95, 0.93, 0.86)
            ctx.fill()
    fx, fy, fw, fh = w * 0.16, h * 0.26, w * 0.68, h * 0.48
    ctx.save()
    ctx.rectangle(fx, fy, fw, fh)
    ctx.clip()
    scenery.sky(ctx, w, h, "moviesky", 1)
    ctx.save()
    ctx.translate(fx, fy + fh * 0.6)
    scenery.hills(ctx, fw, fh * 0.4, "moviehills", 2)
    ctx.restore()
    sheets.fish(ctx, w / 2, fy + fh * 0.45, fw * 0.5, facing=1, tail=0.6, eyes="happy", blush=1,
                fins=1)
    ctx.restore()
    ctx.rectangle(fx, fy, fw, fh)
    kit.set_colour(ctx, rgb("f2ede0"))
    ctx.set_line_width(max(1.0, s * 0.02))
    ctx.stroke()


def unlocked_badge(ctx, w, h, name, pack):
    tone = PACK_TINTS[max(1, pack)] if pack else kit.GOLD
    cx, cy, r = badge(ctx, w, h, tone)
    ctx.move_to(cx - r * 0.45, cy)
    ctx.line_to(cx - r * 0.1, cy + r * 0.38)
    ctx.line_to(cx + r * 0.5, cy - r * 0.35)
    ctx.set_source_rgb(1, 1, 1)
    ctx.set_line_width(r * 0.2)
    ctx.stroke()
    if pack:
        kit.text(ctx, str(pack), "Cheri", r * 0.5, cx + r * 0.55, cy + r * 0.55, fill=(1, 1, 1),
                 outline=INK)


def store_panel(ctx, w, h, name):
    wood_panel(ctx, 2, 2, w - 4, h - 4, name, radius=30)
    kit.rounded_rect(ctx, 18, 18, w - 36, h - 36, 18)
    ctx.set_source_rgba(1, 0.97, 0.86, 0.5)
    ctx.fill()


def store_strip(ctx, w, h, name):
    kit.wood(ctx, 0, 0, w, h, kit.seeded(name), radius=4, nails=True)


def round_arrow_button(ctx, w, h, name, up):
    cx, cy, r = badge(ctx, w, h)
    d = -1 if up else 1
    kit.polygon(ctx, [(cx, cy + d * r * 0.45), (cx - r * 0.45, cy - d * r * 0.2),
                      (cx + r * 0.45, cy - d * r * 0.2)])
    kit.fill_stroke(ctx, (1, 1, 1), INK, max(1.0, r * 0.08))
