"""The images of the theme ttmr_02, drawn with cairo in the game's colours: warm cream
panels with the soft brown outline of the game's art, orange buttons and a water-blue
second button.

Every image is drawn twice from the same code, at its size in points and at twice that
size as its "@2x" twin, into images/<path>. `draw_all(folder)` is what the packer calls.
"""

import math
import os

import cairo


def rgb(code, alpha=1.0):
    return (int(code[0:2], 16) / 255, int(code[2:4], 16) / 255, int(code[4:6], 16) / 255, alpha)


INK = rgb("4a2a12")
INK_SOFT = rgb("7a5234")
CREAM = rgb("fff6e3")
CREAM_DEEP = rgb("f6e4bf")
WOOD = rgb("f2c27b")
WOOD_DARK = rgb("d9954c")
ACCENT = rgb("ff9a3d")
ACCENT_DEEP = rgb("e8661c")
WATER = rgb("5cbcee")
WATER_DEEP = rgb("2f86c4")
GOLD = rgb("ffcf3a")
RED = rgb("e8473a")
RED_DEEP = rgb("b92c20")
WHITE = rgb("ffffff")


# ---------------------------------------------------------------- helpers

def rounded(ctx, x, y, w, h, r, top_only=False):
    r = max(0.0, min(r, w / 2, h / 2))
    ctx.new_sub_path()
    ctx.arc(x + w - r, y + r, r, -math.pi / 2, 0)
    if top_only:
        ctx.line_to(x + w, y + h)
        ctx.line_to(x, y + h)
    else:
        ctx.arc(x + w - r, y + h - r, r, 0, math.pi / 2)
        ctx.arc(x + r, y + h - r, r, math.pi / 2, math.pi)
    ctx.arc(x + r, y + r, r, math.pi, 3 * math.pi / 2)
    ctx.close_path()


def vertical(y0, y1, *stops):
    gradient = cairo.LinearGradient(0, y0, 0, y1)
    for i, colour in enumerate(stops):
        gradient.add_color_stop_rgba(i / max(1, len(stops) - 1), *colour)
    return gradient


def panel(ctx, x, y, w, h, r, fill_top, fill_bottom, line=2.0, top_only=False):
    """A rounded panel with the game's outline and a soft light at its top."""
    rounded(ctx, x + line / 2, y + line / 2, w - line, h - line, r, top_only)
    ctx.set_source(vertical(y, y + h, fill_top, fill_bottom))
    ctx.fill_preserve()
    ctx.set_source_rgba(*INK)
    ctx.set_line_width(line)
    ctx.stroke()
    # A thin inner highlight.
    rounded(ctx, x + line * 1.5, y + line * 1.5, w - line * 3, h - line * 3, max(0, r - line),
            top_only)
    ctx.set_source_rgba(1, 1, 1, 0.45)
    ctx.set_line_width(line * 0.6)
    ctx.stroke()


def chevron(ctx, cx, cy, size, up, colour, width):
    ctx.move_to(cx - size, cy + (size / 2 if up else -size / 2))
    ctx.line_to(cx, cy + (-size / 2 if up else size / 2))
    ctx.line_to(cx + size, cy + (size / 2 if up else -size / 2))
    ctx.set_source_rgba(*colour)
    ctx.set_line_width(width)
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    ctx.set_line_join(cairo.LINE_JOIN_ROUND)
    ctx.stroke()


def shell(ctx, cx, cy, r, fill=GOLD, line=INK):
    """The game's scallop shell: a fan of ribs over a small hinge."""
    ctx.save()
    ctx.translate(cx, cy)
    ctx.move_to(-r * 0.28, r * 0.72)
    ctx.arc(0, r * 0.1, r * 0.95, math.pi * 1.02, math.pi * 1.98)
    ctx.line_to(r * 0.28, r * 0.72)
    ctx.close_path()
    ctx.set_source_rgba(*fill)
    ctx.fill_preserve()
    ctx.set_source_rgba(*line)
    ctx.set_line_width(max(1.0, r * 0.09))
    ctx.stroke()
    for i in range(5):
        angle = math.pi * (1.18 + 0.16 * i)
        ctx.move_to(0, r * 0.62)
        ctx.line_to(math.cos(angle) * r * 0.85, r * 0.1 + math.sin(angle) * r * 0.85)
    ctx.set_line_width(max(0.8, r * 0.06))
    ctx.stroke()
    ctx.restore()


def fish(ctx, cx, cy, r):
    """A small orange fish, the game's hero."""
    ctx.save()
    ctx.translate(cx, cy)
    ctx.move_to(r * 0.55, 0)
    ctx.line_to(r * 1.0, -r * 0.45)
    ctx.line_to(r * 1.0, r * 0.45)
    ctx.close_path()
    ctx.new_sub_path()
    ctx.save()
    ctx.scale(1.0, 0.62)
    ctx.arc(-r * 0.1, 0, r * 0.7, 0, 2 * math.pi)
    ctx.restore()
    ctx.set_source_rgba(*ACCENT)
    ctx.fill_preserve()
    ctx.set_source_rgba(*INK)
    ctx.set_line_width(max(1.0, r * 0.1))
    ctx.stroke()
    ctx.arc(-r * 0.42, -r * 0.08, r * 0.1, 0, 2 * math.pi)
    ctx.set_source_rgba(*INK)
    ctx.fill()
    ctx.restore()


# ---------------------------------------------------------------- pictures

def pull_tab_panel(ctx, w, h, tab, border):
    """The pull tab's body under its handle row: transparent above `tab`, then a panel
    with a rounded top whose border is `border` thick."""
    panel(ctx, 0, tab, w, h - tab + 8, 14, CREAM, CREAM_DEEP, line=border * 0.6, top_only=True)
    # A wood band along the top edge, under the handle.
    ctx.rectangle(border, tab + border * 0.6, w - 2 * border, border * 0.8)
    ctx.set_source_rgba(*WOOD)
    ctx.fill()


def tab_handle(ctx, w, h, mode):
    panel(ctx, 0, 0, w, h + 6, h * 0.45, ACCENT, ACCENT_DEEP, line=2, top_only=True)
    if mode == "plain":
        shell(ctx, w / 2, h * 0.52, h * 0.32, fill=GOLD)
    else:
        chevron(ctx, w / 2, h * 0.55, h * 0.22, mode == "expand", WHITE, h * 0.11)


# The words on the tabs a host may open in the pull tab, by the base name of their images.
TAB_LABELS = {
    "leaderboards": "Scores",
    "news": "News",
    "gifting": "Gifts",
    "virtualgoods": "Shop",
    "virtualcurrencies": "Coins",
    "find_friends": "Friends",
    "settings": "Settings",
    "switch_user": "Switch",
    "challenges": "Challenges",
    "achievements": "Trophies",
    "profile": "Profile",
}


def labelled_tab_handle(ctx, w, h, label, mode):
    """A tab of a row of tabs: the handle with its word, and beside the word the way the
    panel moves when the open tab is pressed again."""
    panel(ctx, 0, 0, w, h + 6, h * 0.45, ACCENT, ACCENT_DEEP, line=2, top_only=True)
    ctx.select_font_face("DejaVu Sans", cairo.FONT_SLANT_NORMAL, cairo.FONT_WEIGHT_BOLD)
    size = h * 0.4
    room = w - 16 if mode == "plain" else w - 30
    ctx.set_font_size(size)
    extents = ctx.text_extents(label)
    if extents.x_advance > room:
        size *= room / extents.x_advance
        ctx.set_font_size(size)
        extents = ctx.text_extents(label)
    centre = w / 2 if mode == "plain" else (w - 14) / 2
    ctx.move_to(centre - extents.x_advance / 2, h * 0.55 + size * 0.36)
    ctx.set_source_rgba(*WHITE)
    ctx.show_text(label)
    if mode != "plain":
        chevron(ctx, w - 14, h * 0.55, h * 0.14, mode == "expand", WHITE, h * 0.08)


def back_arrow_button(ctx, w, h, pressed):
    top, bottom = (WATER_DEEP, WATER) if pressed else (WATER, WATER_DEEP)
    panel(ctx, 1, 1, w - 2, h - 2, h / 2 - 1, top, bottom, line=2)
    ctx.move_to(h * 0.62, h * 0.28)
    ctx.line_to(h * 0.38, h * 0.5)
    ctx.line_to(h * 0.62, h * 0.72)
    ctx.set_source_rgba(*WHITE)
    ctx.set_line_width(h * 0.1)
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    ctx.set_line_join(cairo.LINE_JOIN_ROUND)
    ctx.stroke()


def button(ctx, w, h, top, bottom, pressed):
    if pressed:
        top, bottom = bottom, top
    panel(ctx, 1, 1, w - 2, h - 4, 12, top, bottom, line=2)
    if not pressed:
        # A darker lip under the button.
        ctx.move_to(14, h - 2)
        ctx.line_to(w - 14, h - 2)
        ctx.set_source_rgba(INK[0], INK[1], INK[2], 0.35)
        ctx.set_line_width(2)
        ctx.stroke()


def check_button(ctx, w, h, pressed):
    button(ctx, w, h, ACCENT, ACCENT_DEEP, pressed)
    ctx.move_to(w / 2 - 14, h / 2)
    ctx.line_to(w / 2 - 3, h / 2 + 9)
    ctx.line_to(w / 2 + 15, h / 2 - 10)
    ctx.set_source_rgba(*WHITE)
    ctx.set_line_width(5)
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    ctx.set_line_join(cairo.LINE_JOIN_ROUND)
    ctx.stroke()


def close_button(ctx, w, h):
    ctx.arc(w / 2, h / 2, w / 2 - 1.5, 0, 2 * math.pi)
    ctx.set_source_rgba(*WOOD_DARK)
    ctx.fill_preserve()
    ctx.set_source_rgba(*INK)
    ctx.set_line_width(2)
    ctx.stroke()
    d = w * 0.18
    ctx.move_to(w / 2 - d, h / 2 - d)
    ctx.line_to(w / 2 + d, h / 2 + d)
    ctx.move_to(w / 2 + d, h / 2 - d)
    ctx.line_to(w / 2 - d, h / 2 + d)
    ctx.set_source_rgba(*WHITE)
    ctx.set_line_width(w * 0.11)
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    ctx.stroke()


def dialog_background(ctx, w, h):
    # A soft shadow, then the panel with a wood header band.
    rounded(ctx, 4, 6, w - 6, h - 6, 18)
    ctx.set_source_rgba(0, 0, 0, 0.25)
    ctx.fill()
    panel(ctx, 0, 0, w - 4, h - 5, 18, CREAM, CREAM_DEEP, line=3)
    ctx.save()
    rounded(ctx, 3, 3, w - 10, h - 11, 15)
    ctx.clip()
    ctx.rectangle(0, 0, w, 50)
    ctx.set_source(vertical(0, 50, WOOD, WOOD_DARK))
    ctx.fill()
    ctx.move_to(0, 50)
    ctx.line_to(w, 50)
    ctx.set_source_rgba(INK[0], INK[1], INK[2], 0.5)
    ctx.set_line_width(2)
    ctx.stroke()
    ctx.restore()


def splash_emblem(ctx, w, h):
    # Water in a jar-like bubble, a fish and two shells: the game in one badge.
    cx, cy, r = w / 2, h / 2, min(w, h) * 0.42
    ctx.arc(cx, cy, r, 0, 2 * math.pi)
    ctx.set_source(vertical(cy - r, cy + r, rgb("bfe9ff"), WATER))
    ctx.fill_preserve()
    ctx.set_source_rgba(*INK)
    ctx.set_line_width(3)
    ctx.stroke()
    ctx.arc(cx - r * 0.35, cy - r * 0.4, r * 0.18, 0, 2 * math.pi)
    ctx.set_source_rgba(1, 1, 1, 0.55)
    ctx.fill()
    fish(ctx, cx, cy + r * 0.05, r * 0.45)
    shell(ctx, cx - r * 0.95, cy + r * 0.8, r * 0.28)
    shell(ctx, cx + r * 0.95, cy + r * 0.8, r * 0.28)


def popup_background(ctx, w, h):
    rounded(ctx, 2, 3, w - 3, h - 3, h / 2 - 2)
    ctx.set_source_rgba(0, 0, 0, 0.25)
    ctx.fill()
    panel(ctx, 0, 0, w - 2, h - 2, h / 2 - 2, CREAM, WOOD, line=2)


def banner_background(ctx, w, h):
    panel(ctx, 2, 2, w - 4, h - 4, 10, CREAM, CREAM_DEEP, line=2)


def icon_placeholder(ctx, w, h):
    panel(ctx, 1, 1, w - 2, h - 2, w * 0.18, rgb("d8f3ff"), rgb("9fe0f7"), line=2)
    fish(ctx, w / 2, h / 2, w * 0.3)


def lite_placeholder(ctx, w, h):
    panel(ctx, 2, 2, w - 4, h - 4, 10, rgb("bfe9ff"), WATER, line=2)
    for i in range(5):
        shell(ctx, w * (0.14 + 0.18 * i), h * 0.55, h * 0.16,
              fill=GOLD if i % 2 == 0 else WOOD)


def back_bar(ctx, w, h):
    ctx.rectangle(0, 0, w, h)
    ctx.set_source(vertical(0, h, WOOD, WOOD_DARK))
    ctx.fill()
    ctx.move_to(0, h - 1)
    ctx.line_to(w, h - 1)
    ctx.set_source_rgba(*INK)
    ctx.set_line_width(2)
    ctx.stroke()


def back_pill(ctx, w, h, pressed):
    top, bottom = (WATER_DEEP, WATER) if pressed else (WATER, WATER_DEEP)
    panel(ctx, 1, 1, w - 2, h - 2, h / 2 - 1, top, bottom, line=2)
    ctx.move_to(h * 0.56, h * 0.28)
    ctx.line_to(h * 0.34, h * 0.5)
    ctx.line_to(h * 0.56, h * 0.72)
    ctx.set_source_rgba(*WHITE)
    ctx.set_line_width(h * 0.1)
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    ctx.set_line_join(cairo.LINE_JOIN_ROUND)
    ctx.stroke()


def row_background(ctx, w, h):
    ctx.rectangle(0, 0, w, h)
    ctx.set_source(vertical(0, h, CREAM, CREAM_DEEP))
    ctx.fill()
    ctx.move_to(10, h - 1)
    ctx.line_to(w - 10, h - 1)
    ctx.set_source_rgba(INK[0], INK[1], INK[2], 0.25)
    ctx.set_line_width(1)
    ctx.stroke()


def right_arrow(ctx, w, h):
    ctx.move_to(w * 0.38, h * 0.22)
    ctx.line_to(w * 0.66, h * 0.5)
    ctx.line_to(w * 0.38, h * 0.78)
    ctx.set_source_rgba(*INK_SOFT)
    ctx.set_line_width(h * 0.14)
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    ctx.set_line_join(cairo.LINE_JOIN_ROUND)
    ctx.stroke()


def badge(ctx, w, h):
    rounded(ctx, 1, 1, w - 2, h - 2, h / 2 - 1)
    ctx.set_source(vertical(0, h, RED, RED_DEEP))
    ctx.fill_preserve()
    ctx.set_source_rgba(*WHITE)
    ctx.set_line_width(2)
    ctx.stroke()


def spinner(ctx, w, h):
    cx, cy = w / 2, h / 2
    for i in range(8):
        angle = 2 * math.pi * i / 8 - math.pi / 2
        r = w * 0.36
        ctx.arc(cx + math.cos(angle) * r, cy + math.sin(angle) * r, w * (0.05 + 0.008 * i),
                0, 2 * math.pi)
        ctx.set_source_rgba(ACCENT_DEEP[0], ACCENT_DEEP[1], ACCENT_DEEP[2], 0.25 + 0.75 * i / 7)
        ctx.fill()


def paper(ctx, w, h):
    ctx.rectangle(0, 0, w, h)
    ctx.set_source_rgba(*CREAM)
    ctx.fill()
    # A faint tileable weave.
    ctx.set_line_width(1)
    ctx.set_source_rgba(WOOD_DARK[0], WOOD_DARK[1], WOOD_DARK[2], 0.08)
    step = w / 8
    for i in range(9):
        ctx.move_to(i * step, 0)
        ctx.line_to(i * step, h)
        ctx.move_to(0, i * step)
        ctx.line_to(w, i * step)
    ctx.stroke()


# ---------------------------------------------------------------- the page containers' bars

def nav_bar(ctx, w, h):
    """The full-screen containers' bar: a wooden board with a darker rim."""
    panel(ctx, 0, 0, w, h, 10, WOOD, WOOD_DARK, line=3)
    ctx.set_source_rgba(WOOD_DARK[0], WOOD_DARK[1], WOOD_DARK[2], 0.35)
    ctx.set_line_width(1)
    step = 14
    for i in range(1, int(max(w, h) / step)):
        if w >= h:
            ctx.move_to(6, i * step * h / max(w, h) + 4)
            ctx.line_to(w - 6, i * step * h / max(w, h) + 4)
        else:
            ctx.move_to(i * step * w / max(w, h) + 4, 6)
            ctx.line_to(i * step * w / max(w, h) + 4, h - 6)
    ctx.stroke()


def nav_tab(ctx, w, h, pressed):
    """A tab of the bars: orange, or water blue while it is the selected one."""
    top, bottom = (WATER, WATER_DEEP) if pressed else (ACCENT, ACCENT_DEEP)
    panel(ctx, 1, 1, w - 2, h - 2, 10, top, bottom, line=2)


# ---------------------------------------------------------------- the list

def pictures():
    """Every image: (path, width, height in points, drawing function of ctx, w, h) where
    the function draws in point units."""
    out = []

    def add(path, w, h, fn):
        out.append((path, w, h, fn))

    add("pulltab/panel_ipad.png", 608, 524, lambda c, w, h: pull_tab_panel(c, w, h, 38, 6))
    add("pulltab/panel_phone.png", 360, 278, lambda c, w, h: pull_tab_panel(c, w, h, 24, 4))
    add("pulltab/panel_phone_portrait.png", 300, 278,
        lambda c, w, h: pull_tab_panel(c, w, h, 34, 4))
    for mode, name in (("plain", "tab"), ("expand", "tab_expand"), ("contract", "tab_contract")):
        add(f"pulltab/{name}.png", 120, 38, lambda c, w, h, m=mode: tab_handle(c, w, h, m))
    for base, label in TAB_LABELS.items():
        for mode, suffix in (("plain", ""), ("expand", "_expand"), ("contract", "_contract")):
            add(f"pulltab_bottom/tab_{base}{suffix}.png", 100, 34,
                lambda c, w, h, t=label, m=mode: labelled_tab_handle(c, w, h, t, m))
    add("pulltab/back.png", 64, 30, lambda c, w, h: back_arrow_button(c, w, h, False))
    add("pulltab/back_pressed.png", 64, 30, lambda c, w, h: back_arrow_button(c, w, h, True))

    add("dialogs/dialog_bg.png", 280, 280, dialog_background)
    add("dialogs/button_wide.png", 180, 46,
        lambda c, w, h: button(c, w, h, ACCENT, ACCENT_DEEP, False))
    add("dialogs/button_wide_pressed.png", 180, 46,
        lambda c, w, h: button(c, w, h, ACCENT, ACCENT_DEEP, True))
    add("dialogs/button_yes.png", 114, 46,
        lambda c, w, h: button(c, w, h, ACCENT, ACCENT_DEEP, False))
    add("dialogs/button_yes_pressed.png", 114, 46,
        lambda c, w, h: button(c, w, h, ACCENT, ACCENT_DEEP, True))
    add("dialogs/button_no.png", 114, 46,
        lambda c, w, h: button(c, w, h, WATER, WATER_DEEP, False))
    add("dialogs/button_no_pressed.png", 114, 46,
        lambda c, w, h: button(c, w, h, WATER, WATER_DEEP, True))
    add("dialogs/button_check.png", 180, 46, lambda c, w, h: check_button(c, w, h, False))
    add("dialogs/button_check_pressed.png", 180, 46, lambda c, w, h: check_button(c, w, h, True))
    add("dialogs/close.png", 28, 28, close_button)
    add("dialogs/splash_emblem.png", 160, 150, splash_emblem)

    add("popup/popup_bg.png", 300, 50, popup_background)
    add("popup/popup_icon.png", 32, 32, lambda c, w, h: shell(c, w / 2, h / 2 + 1, w * 0.45))

    add("banners/banner_bg.png", 360, 28, banner_background)
    add("banners/icon_placeholder.png", 80, 80, icon_placeholder)
    add("banners/lite_placeholder.png", 440, 96, lite_placeholder)

    add("backbar/backbar_bg.png", 440, 40, back_bar)
    add("backbar/back_button.png", 80, 30, lambda c, w, h: back_pill(c, w, h, False))
    add("backbar/back_button_pressed.png", 80, 30, lambda c, w, h: back_pill(c, w, h, True))

    add("list/row_bg.png", 440, 56, row_background)
    add("list/arrow.png", 20, 20, right_arrow)
    add("list/icon_placeholder.png", 44, 44, icon_placeholder)

    add("global_components/badge.png", 26, 22, badge)
    add("ipad_specific/spinner.png", 32, 32, spinner)
    add("backgrounds/paper.png", 64, 64, paper)

    add("nav/bar_portrait.png", 320, 160, nav_bar)
    add("nav/bar_landscape.png", 160, 320, nav_bar)
    add("nav/bar_pad.png", 100, 320, nav_bar)
    add("nav/tab.png", 84, 44, lambda c, w, h: nav_tab(c, w, h, False))
    add("nav/tab_pressed.png", 84, 44, lambda c, w, h: nav_tab(c, w, h, True))
    return out


def draw(path, w, h, fn, scale):
    surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, int(round(w * scale)), int(round(h * scale)))
    ctx = cairo.Context(surface)
    ctx.scale(scale, scale)
    fn(ctx, w, h)
    surface.flush()
    os.makedirs(os.path.dirname(path), exist_ok=True)
    surface.write_to_png(path)


def draw_all(folder):
    for path, w, h, fn in pictures():
        base = os.path.join(folder, "images", path)
        draw(base, w, h, fn, 1)
        stem, extension = os.path.splitext(base)
        draw(stem + "@2x" + extension, w, h, fn, 2)
