"""Every picture the game names: its file name, its size in pixels and how it is drawn.

Sizes follow the frames the game gives its views. A name with "@2x" is the tablet's
picture: its pixels match the tablet's frame, so the tablet draws it 1:1; the same stem
without "@2x" is the phone's, at the phone's frame. A button draws its image (not its
background) at the image's own size in points, never larger: the tablet's button images
therefore hold twice their frame's pixels, as "@2x" says (`button_image`). Pictures named for one layout
("~ipad", "~iphone", "Iphone5", "~iPhone5", "_i5") are that layout's screen size or frame.
Sprite sheets take their cell size and frame count from bundle/images/sheets.json; their
cells lie in one row.
"""

import json
import math
import os

import kit
import elements as E
import sheets as S
import scenery as B
import screens as U
import story as T


class Entry:
    def __init__(self, name, w, h, draw, sheet=None, **args):
        self.name = name
        self.width = int(round(w))
        self.height = int(round(h))
        self.draw = draw
        self.sheet = sheet
        self.args = args
        # A framed board in the picture: its rectangle and the width of its frame, in pixels,
        # (x, y, w, h) and (left, top, right, bottom). Controls laid on it keep inside the
        # frame (the layout check reads this from the manifest).
        self.panel = None
        # The captions a storyboard panel carries (story.captions_of), for the layout check.
        self.captions = None

    def paint(self):
        surface, ctx = kit.surface(self.width, self.height)
        if self.name.endswith(".jpg"):
            ctx.set_source_rgb(1, 1, 1)
            ctx.paint()
        if self.sheet:
            cw, ch, frames = self.sheet["cellWidth"], self.sheet["cellHeight"], self.sheet["frames"]
            for i in range(frames):
                ctx.save()
                ctx.translate(i * cw, 0)
                ctx.rectangle(0, 0, cw, ch)
                ctx.clip()
                self.draw(ctx, cw, ch, i, frames, **self.args)
                ctx.restore()
        else:
            self.draw(ctx, self.width, self.height, name=self.name, **self.args)
        surface.flush()
        return surface

    def manifest(self):
        m = {"name": self.name, "width": self.width, "height": self.height,
             "scale": 2 if "@2x" in self.name else 1}
        if self.panel:
            rect, border = self.panel
            m["panel"] = [round(v, 2) for v in rect]
            m["border"] = [round(v, 2) for v in border]
        if self.captions:
            m["captions"] = self.captions
        if self.sheet:
            m["cellWidth"] = self.sheet["cellWidth"]
            m["cellHeight"] = self.sheet["cellHeight"]
            m["frames"] = self.sheet["frames"]
        return m


def framed(entries, frame_of):
    """Entries whose pictures hold a framed board that `frame_of(w, h, entry)` measures."""
    for e in entries:
        e.panel = frame_of(e.width, e.height, e)
    return entries


def pair(stem, phone, tablet, draw, **args):
    """The phone's "stem.png" and the tablet's "stem@2x.png"."""
    return [Entry(stem + ".png", phone[0], phone[1], draw, **args),
            Entry(stem + "@2x.png", tablet[0], tablet[1], draw, **args)]


TABLET, PHONE, TALL = (1024, 768), (480, 320), (568, 320)


def button_image(frame):
    """The pixels of a tablet button's "@2x" image that fills a frame of these points."""
    return (frame[0] * 2, frame[1] * 2)

# The sheet of each slot's file is drawn by the animation's own drawer.
SHEET_DRAWERS = {
    "Fish_Idle_LeftAnim": (S.fish_idle, {}),
    "Fish_Hit DownAnim": (S.fish_hit_down, {}),
    "Round_FishAnim": (S.fish_round, {}),
    "HappyAnim": (S.fish_happy, {}),
    "Water_SpillAnim": (S.fish_after_spill, {}),
    "Breathing_HardAnim": (S.fish_breathing_hard, {}),
    "ScaredAnim": (S.fish_scared, {}),
    "CryingAnim": (S.fish_crying, {}),
    "StaticWaterAnim": (S.water_still, {}),
    "Water_BounceAnim": (S.water_bounce, {}),
    "JarBlastAnim": (S.jar_blast, {}),
    "FishJumpAnim1": (S.fish_jump, {}),
    "FishJumpAnim2": (S.fish_jump, {"dive": True}),
    "IceBreakAnim": (S.ice_break, {}),
    "PackAnim": (S.star_fill, {"half": False}),
    "StarsAnim": (S.stars_sheet, {}),
    "WaterSpillAnim": (S.water_spill, {}),
    "BonusPointsAnim_100": (S.ice_break, {}),
    "TeleportingBlockAnim": (S.teleport_block, {}),
    "TeleportingStarsAnim": (S.teleport_stars, {}),
    "GunAnim": (S.gun_fire, {}),
    "BulletAnim": (S.bullet, {}),
    "BulletBlastAnim": (S.bullet_blast, {}),
    "RockerTimerAnim": (S.rocket_timer, {}),
    "RocketMorphAnim": (S.rocket_morph, {}),
    "BombSparkAnim": (S.bomb_spark, {}),
    "BombExplodeAnim": (S.bomb_explode, {}),
    "Star_Animation": (S.star_slot_losing, {}),
    "FishRightLeftAnim": (S.fish_right_left, {}),
    "StarStaticAnim": (S.star_slot_shining, {}),
    "WingAnim": (S.wings, {}),
    "ShieldAnim": (S.shield, {}),
    "HoliWaterAnim": (S.holy_water, {}),
    "StarsFullAnim": (S.star_fill, {"half": False}),
    "StarsHalfAnim": (S.star_fill, {"half": True}),
    "ShellAnim": (S.shell_collected, {}),
    "ShellRotateAnim": (S.shell_turning, {}),
    "WineBottleAnim": (S.bottle_break, {}),
    "LoadingAnim": (S.clock, {}),
    "ClampAnim": (S.clamp, {}),
    "SwatingAnim": (S.fish_sweating, {}),
    "Clock": (S.clock, {}),
    "Glu Block animation": (S.glue, {}),
}


def sheet_entries():
    path = os.path.join(kit.ROOT, "bundle", "images", "sheets.json")
    with open(path, encoding="utf-8") as f:
        table = json.load(f)["sheets"]
    out = []
    for s in table:
        stem = s["file"].rsplit(".", 1)[0].split("~")[0]
        draw, args = SHEET_DRAWERS[stem]
        frames = int(s["frames"])
        # Whole pixels that hold every cell: a 64.4-point cell needs 1031 pixels for 16.
        w = math.ceil(frames * s["cellWidth"] - 1e-6)
        h = math.ceil(s["cellHeight"] - 1e-6)
        sheet = {"cellWidth": s["cellWidth"], "cellHeight": s["cellHeight"], "frames": frames}
        e = Entry(s["file"], w, h, draw, sheet=sheet, **args)
        out.append(e)
    return out


def element_entries():
    out = []
    out += pair("Block", (80, 26), (160, 40), E.block)
    out += pair("BlockDouble", (80, 52), (160, 80), E.block)
    out += pair("BlockLarge", (120, 26), (240, 40), E.block)
    out += pair("no", (4, 4), (4, 4), E.nothing)
    out += pair("Ice", (80, 26), (160, 40), E.ice_block)
    out += pair("Teeth", (80, 26), (160, 40), E.teeth)
    out += pair("Flipteeth1", (80, 26), (160, 40), E.flip_teeth, open=False)
    out += pair("Flipteeth2", (80, 26), (160, 40), E.flip_teeth, open=True)
    out += pair("FixBlock", (80, 38), (160, 64), E.fixed_block)
    out += pair("FixBlock1a", (80, 38), (160, 64), E.fixed_block)
    out += pair("FixBlock2a", (80, 230), (160, 364), E.fixed_block)
    out += pair("FixBlock3", (26, 92), (60, 184), E.fixed_block)
    out += pair("Horizontal Moving Bars01", (80, 20), (160, 40), E.moving_bar)
    out += pair("Horizontal Moving Bars1", (40, 20), (80, 40), E.bar_holder)
    out += pair("Horizontal Moving Bars", (40, 20), (80, 40), E.bar_holder)
    out += pair("Teleportingno", (80, 26), (160, 40), E.teleport_box, number=1)
    out += pair("Teleportinghide", (80, 26), (160, 40), E.teleport_box, number=0)
    out += pair("TeleportingBlock1", (80, 26), (160, 40), E.teleport_box, number=1)
    out += pair("TeleportingBlock2", (80, 26), (160, 40), E.teleport_box, number=2)
    out += pair("Rocket", (80, 26), (160, 40), E.rocket)
    out.append(Entry("Bomb@2x.png", 160, 80, E.bomb))
    out.append(Entry("BombIphone.png", 80, 52, E.bomb))
    out += pair("Bombhide", (80, 26), (160, 40), E.bomb, hidden=True)
    out += pair("VerticalBar", (20, 156), (40, 240), E.vertical_bar)
    out += pair("Blazing Gun", (32, 34), (66, 70), E.gun)
    out += pair("Clamp1", (64, 26), (128, 40), E.clamp)
    out += pair("Moving Teeth", (84, 36), (170, 60), E.moving_teeth)
    out += pair("BombParticle", (12, 12), (24, 24), E.bomb_particle)
    out += pair("Wine bottle", (34, 34), (40, 40), E.wine_bottle)
    out += pair("WineBottleCrack", (34, 34), (40, 40), E.wine_bottle, cracked=True)
    out += pair("Shell panel", (26, 26), (40, 40), E.shell)
    out.append(Entry("Glue Block.png", 160, 40, E.glue_block))
    out += pair("Jar", (50, 50), (100, 100), E.jar_glass)
    out += pair("JarTransparent", (50, 50), (100, 100), E.jar_back)
    out += pair("TitleWord1", (113, 55), (274, 135), E.title_word, word=1)
    out += pair("TitleWord2", (71, 36), (175, 88), E.title_word, word=2)
    out += pair("TitleWord3", (44, 41), (104, 99), E.title_word, word=3)
    out += pair("TitleWord4", (135, 54), (334, 132), E.title_word, word=4)
    out.append(Entry("Rope Joint.png", 17, 17, E.rope_joint))
    out.append(Entry("rope.png", 32, 5, E.rope))
    out.append(Entry("transparent.png", 4, 4, E.nothing))
    return out


def scenery_entries():
    out = []
    # The first pack's scenery (also the reward pack's), and the gameplay screen's default.
    for name, size in (("BlueScreen~ipad.png", TABLET), ("BlueScreen.png", PHONE)):
        out.append(Entry(name, *size, B.sky, pack=1))
    for name, size in (("Pack1BG~ipad.png", TABLET), ("Pack1BG~iphone.png", PHONE),
                       ("BgPack1Iphone5.png", TALL)):
        out.append(Entry(name, *size, B.foreground, pack=1))
    for name, size in (("GamePlayBG~ipad.png", TABLET), ("GamePlayBG~iphone.png", PHONE),
                       ("GamePlayBG~iphone5.png", TALL)):
        out.append(Entry(name, *size, B.composite, pack=1))
    for suffix, k in (("~ipad", 1.0), ("~iphone", 0.5)):
        out.append(Entry("Cloudbg 1%s.png" % suffix, 496 * k, 150 * k, B.small_cloud))
        out.append(Entry("Cloudbg 2%s.png" % suffix, 761 * k, 430 * k, B.hills, layer=2))
        out.append(Entry("Cloudbg 2Flip%s.png" % suffix, 761 * k, 430 * k, B.hills, layer=2,
                         flip=True))
        out.append(Entry("Cloudbg 3%s.png" % suffix, 750 * k, 574 * k, B.hills, layer=3))
        out.append(Entry("Cloudbg 3Flip%s.png" % suffix, 750 * k, 574 * k, B.hills, layer=3,
                         flip=True))
    # The second pack: an autumn valley.
    for name, size in (("BG Pack 2a~ipad.png", TABLET), ("BG Pack 2a~iphone.png", PHONE)):
        out.append(Entry(name, *size, B.sky, pack=2))
    for name, size in (("Pack2BG~ipad.png", TABLET), ("Pack2BG~iphone.png", PHONE),
                       ("BgPack2Iphone5.png", TALL)):
        out.append(Entry(name, *size, B.foreground, pack=2))
    for suffix, k in (("~ipad", 1.0), ("~iphone", 480.9375 / 1026)):
        out.append(Entry("BGCloud1%s.png" % suffix, 1026 * k, 504 * k, B.far_ridge, pack=2))
        out.append(Entry("BGCloud1Flip%s.png" % suffix, 1026 * k, 504 * k, B.far_ridge, pack=2,
                         flip=True))
        out.append(Entry("BGCloud2%s.png" % suffix, 1026 * k, 391 * k, B.near_ridge, pack=2))
        out.append(Entry("BGCloud2Flip%s.png" % suffix, 1026 * k, 391 * k, B.near_ridge,
                         pack=2, flip=True))
    # The third pack: night.
    for name, size in (("BG Pack 3 Black~ipad.png", TABLET), ("BG Pack 3 Black~iphone.png", PHONE)):
        out.append(Entry(name, *size, B.sky, pack=3))
    for name, size in (("Pack3BG~ipad.png", TABLET), ("Pack3BG~iphone.png", PHONE),
                       ("BgPack3Iphone5.png", TALL)):
        out.append(Entry(name, *size, B.foreground, pack=3))
    out.append(Entry("Pack 3 Cloud A~ipad.png", 388, 116, B.night_cloud))
    out.append(Entry("Pack 3 Cloud A~iphone.png", 182, 54, B.night_cloud))
    out.append(Entry("Pack 3 Cloud B~ipad.png", 325, 98, B.night_cloud))
    out.append(Entry("Pack 3 Cloud B~iphone.png", 152, 46, B.night_cloud))
    out.append(Entry("Pack 3 Stars~ipad.png", 1024, 177, B.night_stars))
    out.append(Entry("Pack 3 Stars~iphone.png", 480, 83, B.night_stars))
    out.append(Entry("Pack 3 Light~ipad.png", 150, 36, B.lantern))
    out.append(Entry("Pack 3 Light~iphone.png", 70, 17, B.lantern))
    # The fourth pack: the seaside.
    for name, size in (("Pack 4 BG-1.png", TABLET), ("Pack4BG1~iPhone.png", PHONE),
                       ("Pack4BGIphone5.png", TALL)):
        out.append(Entry(name, *size, B.sky, pack=4))
    for name, size in (("Pack 4 BG-4.png", TABLET), ("Pack 4 BG-4~iPhone.png", PHONE),
                       ("BgPack4Iphone5.png", TALL)):
        out.append(Entry(name, *size, B.foreground, pack=4))
    for stem, draw in (("Pack 4 BG-2", B.sea_clouds), ("Pack 4 BG-3", B.sea)):
        out.append(Entry(stem + ".png", *TABLET, draw))
        out.append(Entry(stem + "~iPhone.png", *PHONE, draw))
        out.append(Entry(stem + "~iPhone5.png", *TALL, draw))
    out.append(Entry("Pack 4 BG-2a.png", *TABLET, B.lighthouse))
    out.append(Entry("Pack 4 BG-2a~iPhone.png", 480, 360, B.lighthouse))
    out.append(Entry("Pack 4 BG-2a~iPhone5.png", 568, 360, B.lighthouse))
    for n, tablet, phone in ((1, (119, 52), (59, 26)), (2, (124, 49), (29, 24)),
                             (3, (58, 49), (62, 24))):
        out.append(Entry("Pack 4 cloud %d.png" % n, *tablet, B.small_cloud))
        out.append(Entry("Pack 4 cloud %d~iPhone.png" % n, *phone, B.small_cloud))
    # The water strip's fifteen frames (and the frame 0 the fourth scenery asks for first).
    for i in range(0, 16):
        out.append(Entry("Water100%02d~ipad.png" % i, 1024, 60, B.water_strip, frame=i))
    for i in range(1, 16):
        out.append(Entry("Water100%02d~iphone.png" % i, 480, 30, B.water_strip, frame=i))
        out.append(Entry("Water100%02d.png" % i, 568, 40, B.water_strip, frame=i))
    out.append(Entry("WaterBase~ipad.png", 1024, 50, B.water_base))
    out.append(Entry("WaterBase~iphone.png", 568, 25, B.water_base))
    # The title's backdrop.
    out.append(Entry("HomeBG~ipad.png", *TABLET, B.home_backdrop))
    out.append(Entry("HomeBG~iphone.png", *PHONE, B.home_backdrop))
    out.append(Entry("HomeBG~iphone5.png", *TALL, B.home_backdrop))
    out.append(Entry("BGFrontIphone5.png", *TALL, B.home_front))
    out.append(Entry("HomeFront~ipad.png", *TABLET, B.home_front))
    out.append(Entry("HomeFront~iphone.png", *PHONE, B.home_front))
    out.append(Entry("Fan~ipad.png", 120, 120, B.fan))
    out.append(Entry("Fan~iphone.png", 60, 60, B.fan))
    return out


def screen_entries():
    out = []
    # Start-up: the publisher's splash, the studio's logo and its dots, the developer's logo.
    out.append(Entry("Brackwell~ipad.png", *TABLET, U.publisher_splash))
    out.append(Entry("Brackwell~iphone.png", *PHONE, U.publisher_splash))
    out.append(Entry("Brackwell~iphone5.png", *TALL, U.publisher_splash))
    for i in range(1, 16):
        # Frames 1 and 15 fill the logo's view; the dots between show in the dot view.
        size = (250, 150) if i in (1, 15) else (250, 100)
        out.append(Entry("Logo%04d.png" % i, *size, U.studio_logo, frame=i))
    out.append(Entry("Quorrin.png", 600, 150, U.developer_logo))
    # Heads-up display of the gameplay screen (our interface files' buttons).
    for stem, icon in (("RetryBtn", "retry"), ("PauseBtn", "pause"), ("HolyWaterBtn", "holy"),
                       ("WingsBtn", "wings"), ("ShieldBtn", "shield")):
        size = (80, 60) if stem in ("RetryBtn", "PauseBtn") else (90, 90)
        out += pair(stem, (size[0] // 2, size[1] // 2), button_image(size), U.hud_button,
                    icon=icon)
    out.append(Entry("Star.png", 60, 60, U.star, style="full"))
    out += pair("star gray", (27, 27), (54, 54), U.star, style="grey")
    # Achievements.
    out.append(Entry("Achievement bar opening.png", 907, 142, U.achievement_bar))
    out.append(Entry("opening bar coin.png", 28, 29, U.coin))
    # The bar that slides in when Game Center confirms an achievement (440 x 56 everywhere).
    out.append(Entry("AchievementBanner.png", 440, 56, U.achievement_banner))
    # The same bar one line high, for the strip below a level's floor on phones.
    out.append(Entry("AchievementBanner low.png", 440, 28, U.achievement_banner))
    out.append(Entry("Yellow panel for aich.png", 490, 78, U.achievement_tile, done=True))
    out.append(Entry("Green panel for aich.png", 490, 78, U.achievement_tile, done=False))
    # Level complete.
    out += pair("StarLose", (52, 50), (78, 75), U.star, style="empty")
    out += pair("StarHalf", (20, 20), (40, 40), U.star, style="half")
    out += pair("Level Star", (20, 20), (40, 40), U.star, style="full")
    praise = (("Amazing", "Amazing!", (161.5, 27)), ("Excellent", "Excellent!", (194.5, 26.5)),
              ("Awesome", "Awesome!", (175.5, 27)), ("Good Work", "Good Work!", (158.4, 22.8)),
              ("Well Done", "Well Done!", (154.4, 21.2)), ("Buckup", "Buck up!", (120.8, 22)),
              ("Level Completed", "Level Completed", (242.8, 21.2)),
              ("Failed", "Failed!", (176.4, 24.4)))
    tablet = {"Amazing": (258.4, 43.2), "Excellent": (311.2, 42.4), "Awesome": (280.8, 43.2),
              "Good Work": (237.6, 34.2), "Well Done": (231.6, 31.8), "Buckup": (241.6, 44),
              "Level Completed": (364.2, 31.8), "Failed": (308.7, 42.7)}
    for stem, words, phone in praise:
        out += pair(stem, phone, tablet[stem], U.praise, words=words)
    out.append(Entry("high score@2x.png", 512, 384, U.high_score))
    # Pop-ups, buttons, check box, switches.
    out += framed(pair("Popup", (273, 218), (501, 399), U.popup), U.popup_frame)
    # Boards drawn at the size our interface files give them: the pause menu's and the
    # tablet's results card.
    out += pair("PausePopup", (310, 170), (600, 440), U.popup)
    out.append(Entry("CompletePopup@2x.png", 580, 398, U.popup))
    # The phones' results: the bar of Home and Levels at the bottom, and the square planks of
    # Replay, Trophies and Next at the sides.
    out.append(Entry("CompleteBar.png", 480, 32, U.store_strip))
    out.append(Entry("CompleteBar_i5.png", 568, 32, U.store_strip))
    out.append(Entry("SideBtn.png", 56, 48, U.plank_button))
    # The board of the Game Center sheets, at the size they give it.
    out += pair("SheetBoard", (448, 304), (780, 660), U.popup)
    # The board of the title's achievement list on the tablet, under its heading and rows.
    out += framed([Entry("AchievementBoard@2x.png", 640, 600, U.popup)], U.popup_frame)
    out += pair("SmallBtn", (69, 36), (148, 78), U.plank_button)
    # The pack room's unlock badge shows it as its image, 269 × 78 points.
    out.append(Entry("BigBtn@2x.png", *button_image((269, 78)), U.plank_button))
    for n in (1, 2):
        out += pair("Check Box %d" % n, (20, 20), button_image((40, 40)), U.check_box,
                    ticked=n == 2)
        out += pair("ON Button %d" % n, (40, 25), button_image((80, 50)), U.switch, label="ON",
                    chosen=n == 2)
        out += pair("Off Button %d" % n, (40, 25), button_image((80, 50)), U.switch,
                    label="OFF", chosen=n == 2)
    # Pack room.
    pack_card = button_image((470, 451))
    for p in range(1, 7):
        out += pair("PackBtn%d" % p, (240, 225), pack_card, U.pack_button, pack=p)
    for p in (2, 3, 4):
        out.append(Entry("LockPackBtn%d@2x.png" % p, *pack_card, U.pack_button, pack=p,
                         locked=True))
    out += pair("RewardBtn", (240, 225), pack_card, U.pack_button, pack=5)
    out += pair("coming soon", (240, 225), pack_card, U.pack_button, pack=6)
    # Level select.
    for p in range(1, 5):
        out += framed([Entry("LevelScreenPack%d~ipad.png" % p, *TABLET, U.level_screen, pack=p),
                       Entry("LevelScreenPack%d~iphone.png" % p, *PHONE, U.level_screen, pack=p),
                       Entry("LevelSelectpack%dIphone5.png" % p, *TALL, U.level_screen, pack=p)],
                      U.level_screen_frame)
    for stem, tint in (("1st Level Button", 1), ("2nd Level Button", 2),
                       ("3rd Level Button ", 3), ("Level 4", 4)):
        out += pair(stem, (55, 55), button_image((100, 100)), U.level_button, tint=tint)
    for stem, tint in (("1st Level Button lock", 1), ("2nd Level Button lock ", 2),
                       ("3rd Level Button lock ", 3), ("Level 4 lock", 4)):
        out += pair(stem, (55, 55), button_image((100, 100)), U.level_button, tint=tint,
                    locked=True)
    out += pair("Header", (402, 20), (804, 40), U.header)
    # The holiday poster.
    out.append(Entry("poster_christmas~ipad.png", *TABLET, U.poster))
    out.append(Entry("poster_christmas.png", *PHONE, U.poster))
    out.append(Entry("poster_christmas_i5.png", *TALL, U.poster))
    # Hints.
    for colour in ("Yellow", "Red"):
        out += pair("Arrow " + colour, (30, 20), (60, 40), U.arrow, colour=colour)
    out += pair("Arrow line", (150, 11), (300, 22), U.track)
    out += pair("Arrow line 01", (64, 12), (129, 24), U.track, short=True)
    out += pair("Hand", (31, 50), (63, 100), U.hand)
    for i in range(1, 9):
        out.append(Entry("Denger Zone%04d~ipad.png" % i, 1024, 45, U.danger_strip, frame=i))
        out.append(Entry("Denger Zone%04d~iphone.png" % i, 568, 22, U.danger_strip, frame=i))
    # Shop.
    for n in range(1, 5):
        out += pair("Stamp %d" % n, (120, 150), (240, 300), U.stamp, number=n)
        # The row's picture while the stamp is not bought (48 × 60 points on the tablet,
        # 37 × 46 on phones).
        out += pair("Stamp %d locked" % n, (37, 46), (96, 120), U.stamp_locked, number=n)
    out += pair("Movie stamp", (46, 46), (120, 120), U.movie_stamp)
    out.append(Entry("PacksAllUnlocked@2x.png", 100, 100, U.unlocked_badge, pack=0))
    for p in (2, 3, 4):
        out.append(Entry("Pack%dUnlocked@2x.png" % p, 100, 100, U.unlocked_badge, pack=p))
    out.append(Entry("withStorePanel2@2x.png", 569, 223, U.store_panel))
    out.append(Entry("withStorePanel2.png", 569, 223, U.store_panel))
    out.append(Entry("withStorePanel4@2x.png", 1024, 33, U.store_strip))
    out.append(Entry("withStorePanel4.png", 480, 33, U.store_strip))
    out += pair("Up button", (30, 30), (60, 60), U.round_arrow_button, up=True)
    out += pair("Down Button", (30, 30), (60, 60), U.round_arrow_button, up=False)
    return out


def story_entries():
    out = []
    for pack, names in T.PANELS.items():
        for i, name in enumerate(names):
            entry = Entry(name, 1024, 768, T.panel, pack=pack, panel=i + 1)
            entry.captions = T.captions_of(pack, i + 1)
            out.append(entry)
    out.append(Entry("zoomImage.jpg", 1024, 768, T.zoom_cover))
    return out


def entries():
    return (element_entries() + sheet_entries() + scenery_entries() + screen_entries() +
            story_entries())
