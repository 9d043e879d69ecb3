#!/usr/bin/env python3
"""Makes the draft level layouts from tools/levelcheck/summaries.json.

A draft follows its level's summary (kinds, counts, order of first occurrence, the jar's
top-left where fixed, machine settings and placement notes) and stands still at the start:
every dynamic element rests on the ground, on another element or on a static element, no two
bodies overlap, nothing touches the jar, and every bomb carries a load. It is a starting
point for the level's design, not a design.

    tools/leveldraft/leveldraft.py [--level N]... [--layout tablet|phone]
                                   [--levels DIR] [--summaries FILE]

Files whose "draft" is false are final and are never overwritten. A level or summary file
that cannot be read (missing, not a regular file, too large, not JSON, of the wrong shape) is
one line of error: exit status 1 for a level file, 2 for the summaries or the arguments.
"""
import argparse
import json
import math
import os
import stat
import sys
import tempfile

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..'))
LEVELS = os.path.join(ROOT, 'bundle', 'levels')
SUMMARIES = os.path.join(ROOT, 'tools', 'levelcheck', 'summaries.json')

KEY_ORDER = ['maker', 'kind', 'x', 'y', 'halfWidth', 'halfHeight', 'radius', 'angle', 'phase',
             'startFlipped', 'image', 'goesRight', 'gunAngle', 'shift', 'side', 'speed', 'motion',
             'bodyA', 'bodyB', 'sag', 'absoluteY', 'duplicateOf']


FIRST_LEVEL, LAST_LEVEL = 1, 116
# Level files are at most 256 KB, as the game reads them; the summaries are about 110 KB.
MAX_LEVEL_BYTES = 256 * 1024
MAX_SUMMARY_BYTES = 4 * 1024 * 1024


class Refused(Exception):
    """A file leveldraft cannot use; the message says which and why."""


def level_path(level, layout):
    return os.path.join(LEVELS, layout, 'level-%03d.json' % level)


def read_json(path, what, cap):
    """The JSON of a regular file of at most `cap` bytes. A FIFO or a device in its place is
    never opened: the one would wait for a writer, the other might never end."""
    try:
        info = os.stat(path)
    except OSError as err:
        raise Refused('cannot read %s %s: %s' % (what, path, err.strerror))
    if not stat.S_ISREG(info.st_mode):
        raise Refused('cannot read %s %s: not a regular file' % (what, path))
    try:
        with open(path, 'rb') as f:
            data = f.read(cap + 1)
    except OSError as err:
        raise Refused('cannot read %s %s: %s' % (what, path, err.strerror))
    if len(data) > cap:
        raise Refused('%s %s is larger than %d KB' % (what, path, cap // 1024))
    try:
        return json.loads(data.decode('utf-8'))
    except (UnicodeDecodeError, ValueError, RecursionError) as err:
        raise Refused('%s %s is not JSON: %s' % (what, path, err))


def read_level(path):
    doc = read_json(path, 'the level file', MAX_LEVEL_BYTES)
    if not isinstance(doc, dict):
        raise Refused('the level file %s is not a level: not an object' % path)
    return doc


def _num(v):
    if isinstance(v, float) and v == int(v) and abs(v) < 1e9:
        return int(v)
    if isinstance(v, float):
        return round(v, 9)
    return v


def format_level(doc):
    """One element per line, so that diffs show whole placements."""
    lines = ['{', '  "level": %d,' % doc['level'], '  "layout": "%s",' % doc['layout'],
             '  "draft": %s,' % ('true' if doc['draft'] else 'false'), '  "elements": [']
    els = []
    for el in doc['elements']:
        ordered = {k: _num(el[k]) for k in KEY_ORDER if k in el}
        extra = set(el) - set(KEY_ORDER)
        if extra:
            raise ValueError('unknown fields %s' % sorted(extra))
        els.append('    ' + json.dumps(ordered, ensure_ascii=False))
    lines.append(',\n'.join(els))
    lines += ['  ]', '}']
    return '\n'.join(lines) + '\n'


def write_level(doc, force=False):
    """Writes a level file; refuses to replace a final (non-draft) layout unless forced."""
    path = level_path(doc['level'], doc['layout'])
    if os.path.exists(path) and not force:
        old = read_level(path)
        if old.get('draft') is not True:
            raise PermissionError('%s is a final layout; not overwritten' % path)
    folder = os.path.dirname(path)
    os.makedirs(folder, exist_ok=True)
    # Written whole into a file made new beside it (mkstemp opens with O_EXCL and
    # O_NOFOLLOW), then renamed over the old one: a link in the level's place is replaced,
    # never written through.
    fd, temporary = tempfile.mkstemp(dir=folder, prefix='.%s.' % os.path.basename(path))
    try:
        with os.fdopen(fd, 'w', encoding='utf-8') as f:
            os.fchmod(f.fileno(), 0o644)
            f.write(format_level(doc))
        os.replace(temporary, path)
    except BaseException:
        os.unlink(temporary)
        raise


# ---------------------------------------------------------------------------------------------
# Layout metrics

class Metrics:
    def __init__(self, layout, level):
        tablet = layout == 'tablet'
        pack = (level - 1) // 24 if level <= 96 else 4
        self.layout = layout
        self.W = 1024 if tablet else 480
        self.H = 768 if tablet else 320
        self.ground = 703 if tablet else 290
        # phone rows stand 2 points above the ground, as in the fixed phone layouts
        self.base = 703 if tablet else 288
        self.row = 40 if tablet else 26
        self.hh = 20 if tablet else 13
        self.hw = 80 if tablet else 40
        if level > 96:
            # reward levels: narrower pieces around the shells
            self.hw = 60 if tablet else 30
        self.tall = 40 if tablet else 26
        self.jar = 50 if tablet else 25
        self.gap = 20 if tablet else 10
        self.margin = 10 if tablet else 5
        self.bottle = 20 if tablet else (17 if pack == 2 else 13)
        self.bomb = (80 if tablet else 40, (40 if tablet else 26) if pack in (2, 3) else self.hh)
        self.bar = (20, 120) if tablet else (10, 78)
        self.travel = 150 if tablet else 75
        self.gun = (33, 7.5 if pack == 2 or pack == 4 else 5.625) if tablet else (16, 3)
        self.clamp = (64, 20) if tablet else (32, 13)
        self.moving = ((85, 30) if pack == 2 else (85, 25)) if tablet else (42, 18)
        self.exitZone = 100 if tablet else 50
        self.clampRows = 3 if tablet else 2


# ---------------------------------------------------------------------------------------------
# Scene: placed elements with their bodies' boxes

def body_box(el):
    """Axis-aligned box (x0, y0, x1, y1) of the element's body, turned teeth included."""
    if '_box' in el:
        return el['_box']
    if 'radius' in el:
        r = el['radius']
        return (el['x'], el['y'], el['x'] + 2 * r, el['y'] + 2 * r)
    hw, hh = el['halfWidth'], el['halfHeight']
    cx, cy = el['x'] + hw, el['y'] + hh
    if el['maker'] == 'gun':
        # where the gun stands in play: moved left by its shift and turned
        cx -= el['shift'] * 32
        c, s = abs(math.cos(el['gunAngle'])), abs(math.sin(el['gunAngle']))
        hw, hh = hw * c + hh * s, hw * s + hh * c
    a = el.get('angle')
    if a is not None and abs(abs(a) - 1.57) < 0.01:
        hw, hh = hh, hw
    return (cx - hw, cy - hh, cx + hw, cy + hh)


def overlaps(a, b, m=0.0):
    return a[0] < b[2] + m and b[0] < a[2] + m and a[1] < b[3] + m and b[1] < a[3] + m


class Scene:
    def __init__(self, m):
        self.m = m
        self.els = []       # placed elements (dicts), order decided later
        self.reserved = []  # boxes kept free (mover sweeps, shell paths, teleport zones)

    def add(self, el, order=None):
        el = dict(el)
        el['_order'] = order
        el['_seq'] = len(self.els)
        self.els.append(el)
        return el

    def boxes(self):
        return [body_box(e) for e in self.els if e['maker'] not in ('rope',)] + self.reserved

    def free(self, box, m=None):
        m = self.m.gap / 2 if m is None else m
        if box[0] < 0 or box[2] > self.m.W:
            return False
        return not any(overlaps(box, b, m - 0.01) for b in self.boxes())

    def find_x(self, width, y0, y1, prefer, m=None, lo=None, hi=None):
        """Left edge of a free band [x, x + width] x [y0, y1] nearest to prefer (a centre x)."""
        lo = self.m.margin if lo is None else lo
        hi = self.m.W - self.m.margin - width if hi is None else hi
        best = None
        x = lo
        while x <= hi + 1e-9:
            if self.free((x, y0, x + width, y1), m):
                d = abs(x + width / 2 - prefer)
                if best is None or d < best[0]:
                    best = (d, x)
            x += 1
        return None if best is None else best[1]


# ---------------------------------------------------------------------------------------------
# Columns: elements stacked bottom-up, all centred on one x

def stack_height(items):
    return sum(2 * (it['r'] if 'r' in it else it['hh']) for it in items)


def place_column(scene, cx, bottom, items):
    """Places items bottom-up centred on cx, the lowest resting at y = bottom. Returns the
    top y of the column."""
    y = bottom
    for it in items:
        el = {k: v for k, v in it.items() if k not in ('hw', 'hh', 'r', 'order')}
        if 'r' in it:
            y -= 2 * it['r']
            el.update(x=cx - it['r'], y=y, radius=it['r'])
        else:
            y -= 2 * it['hh']
            el.update(x=cx - it['hw'], y=y, halfWidth=it['hw'], halfHeight=it['hh'])
        scene.add(el, it.get('order'))
    return y


def item(maker, m, hw=None, hh=None, **kw):
    d = {'maker': maker, 'hw': m.hw if hw is None else hw, 'hh': m.hh if hh is None else hh}
    d.update(kw)
    return d


# ---------------------------------------------------------------------------------------------
# Automatic draft from a summary entry

MATERIAL = ('block', 'ice', 'iceTaggedBlock')


def counts(entry):
    c = {}
    for k, n in entry['profile']:
        c[k] = c.get(k, 0) + n
    return c


class Draft:
    """Builds one layout from its summary entry. Designs of single levels adjust it through
    the hooks (tower, extras)."""

    def __init__(self, entry):
        self.e = entry
        self.level = entry['level']
        self.layout = entry['layout']
        self.m = Metrics(self.layout, self.level)
        self.s = Scene(self.m)
        self.c = counts(entry)
        self.exit_ledge = {}   # pair index -> y of an exit that stands on the fixed block
        self.settings = {k: list(entry.get(k, [])) for k in (
            'flipTeeth', 'rockets', 'teleportImages', 'verticalMoverBases', 'guns', 'clampSides',
            'movingTeethSpeeds', 'shells', 'teethAngles')}

    # -- pools ---------------------------------------------------------------------------
    def material(self):
        m = self.m
        pool = []
        for _ in range(self.c.get('ice', 0)):
            pool.append(item('ice', m))
        for _ in range(self.c.get('iceTaggedBlock', 0)):
            pool.append(item('block', m, kind='ice'))
        for _ in range(self.c.get('block', 0)):
            pool.append(item('block', m))
        return pool

    def build(self):
        m, s, c = self.m, self.s, self.c
        self.place_fixed_extras()
        pool = self.material()
        has_jar = 'jar' in c
        n_exit = c.get('teleportPair', 0)
        images = self.settings['teleportImages'] or [1] * n_exit
        glue = [item('glueBlock', m) for _ in range(c.get('glueBlock', 0))]
        ew = m.hw
        for sz in self.e.get('sizes', []):
            if sz['maker'] == 'teleportEntry':
                ew = sz['halfWidth']
        entries = [item('teleportEntry', m, hw=ew, image=images[i]) for i in range(n_exit)]
        exits = [item('teleportExit', m, image=images[i]) for i in range(n_exit)]
        for i in range(n_exit):
            entries[i]['pair'] = exits[i]['pair'] = i
        n_bombs = c.get('bomb', 0)
        loads = [pool.pop() for _ in range(min(n_bombs, max(0, len(pool) - 1)))]
        if has_jar:
            jx, jy, rows = self.jar_spot(pool, len(entries) + min(1, len(glue)))
            tower = self.tower(pool, rows, entries, glue[:1])
            glue = glue[1:]
            cx = jx + m.jar
            self.tower_cx = cx
            top = place_column(s, cx, m.base, tower)
            s.add({'maker': 'jar', 'x': jx, 'y': jy, '_box': (jx, jy, jx + 2 * m.jar, jy + 2 * m.jar)})
            # nothing may come to rest on or hang over the jar
            s.reserved.append((cx - m.jar - m.gap, 0, cx + m.jar + m.gap, jy))
            self.place_bars(cx, m.hw)
        else:
            self.tower_cx = m.W / 2
        # side columns
        flips = [item('flipTeeth', m, **f) for f in self.settings['flipTeeth']]
        rockets = [item('rocket', m, **r) for r in self.settings['rockets']]
        bw, bh = m.bomb
        for sz in self.e.get('sizes', []):
            if sz['maker'] == 'bomb':
                bw, bh = sz['halfWidth'], sz['halfHeight']
        bombs = [item('bomb', m, hw=bw, hh=bh) for _ in range(c.get('bomb', 0))]
        self.side_columns(loads + pool, flips, rockets, bombs, exits, glue)
        self.place_statics()
        self.place_bottles()
        return self.finish()

    # -- the jar and the tower under it -------------------------------------------------
    def jar_spot(self, pool, extra):
        m = self.m
        if self.e.get('jar'):
            jx, jy = self.e['jar']
            rows = int((m.base - (jy + 2 * m.jar)) // m.row)
            return jx, jy, rows
        n = len(pool) + extra
        rows = max(1, min(7 if m.layout == 'tablet' else 6, int(math.ceil(n * 0.6))))
        if n >= 2 and rows < 2:
            rows = 2
        cx = self.preferred_cx()
        return cx - m.jar, m.base - rows * m.row - 2 * m.jar, rows

    def preferred_cx(self):
        return round(self.m.W * (0.45 if self.m.layout == 'tablet' else 0.47))

    def tower(self, pool, rows, entries, glue):
        """Bottom-up items of the tower: a block (or ice) under the jar, teleport entries and
        one glue block a row or more below it, ice low down, tall pieces where the pool is too
        small for the rows."""
        m = self.m
        special = list(entries) + list(glue)
        need = rows - len(special)
        top = None
        for i, it in enumerate(pool):
            if it['maker'] == 'block' and 'kind' not in it:
                top = pool.pop(i)
                break
        if top is None and pool:
            top = pool.pop(0)
        need -= 1
        body = []
        # ice first, from the front of the pool; blocks after
        while need > 0 and pool:
            body.append(pool.pop(0))
            need -= 1
        i = len(body) - 1
        while need > 0 and i >= 0:
            if body[i]['hh'] == m.hh:
                body[i] = dict(body[i], hh=m.tall)
                need -= 1
            i -= 1
        if need > 0 and top is not None and top['hh'] == m.hh:
            top = dict(top, hh=m.tall)
            need -= 1
        if need > 0:
            raise ValueError('level %d %s: the tower lacks %d rows' % (self.level, self.layout, need))
        # entries and glue: one row below the top, then lower
        seq = body[:]
        for k, sp in enumerate(special):
            seq.insert(max(0, len(seq) - 1 - k), sp)
        return seq + ([top] if top else [])

    def place_bars(self, cx, half):
        m = self.m
        bases = self.settings['verticalMoverBases']
        bw, bh = m.bar
        for i, base in enumerate(bases):
            sign = -1 if i == 0 else 1
            x = cx - half - m.gap - 2 * bw if sign < 0 else cx + half + m.gap
            y = m.H - base - bh
            el = self.s.add({'maker': 'verticalBar', 'x': x, 'y': y, 'halfWidth': bw, 'halfHeight': bh})
            el['_static'] = True
            # the bar rises by the travel: keep its path free
            self.s.reserved.append((x, y - m.travel, x + 2 * bw, y))

    # -- side columns ---------------------------------------------------------------------
    def side_columns(self, pool, flips, rockets, bombs, exits, glue):
        m, s = self.m, self.s
        cols = []
        max_rows = 5 if m.layout == 'tablet' else 5
        # bombs need a load; rockets face the tower
        for b in bombs:
            load = pool.pop(0) if pool else (flips.pop() if flips else (glue.pop() if glue else None))
            if load is None:
                raise ValueError('level %d %s: a bomb without a load' % (self.level, self.layout))
            cols.append([b, load])
        for r in rockets:
            cols.append([r])
        rest = flips + pool
        # share the rest out
        for it in rest:
            shortest = min(cols, key=len) if cols else None
            if shortest is None or len(shortest) >= 3:
                cols.append([it])
            else:
                shortest.append(it)
        while any(len(cl) > max_rows for cl in cols):
            big = max(cols, key=len)
            cols.append([big.pop()])
        for i in sorted(self.exit_ledge, reverse=True):
            self.ledge_exit(exits.pop(i), self.exit_ledge[i])
        for ex in exits:
            # an exit on top of the lowest column, with free room above
            low = [cl for cl in cols if not any(i['maker'] == 'teleportExit' for i in cl)]
            if low:
                min(low, key=len).append(ex)
            else:
                cols.append([ex])
        for g in glue:
            low = [cl for cl in cols if not any(i['maker'] in ('teleportExit', 'glueBlock') for i in cl)]
            if low:
                min(low, key=len).append(g)
            else:
                cols.append([g])
        # rockets going right stand left of the tower, the others right of it
        cx0 = self.tower_cx
        for cl in sorted(cols, key=lambda cl: -stack_height(cl)):
            h = stack_height(cl)
            width = 2 * max(i.get('hw', i.get('r', 0)) for i in cl)
            want = cx0
            rk = [i for i in cl if i['maker'] == 'rocket']
            lo = hi = None
            if rk:
                if rk[0]['goesRight']:
                    hi = cx0 - width / 2 - m.hw - m.gap
                else:
                    lo = cx0 + m.hw + m.gap
            zone = m.exitZone + 2 * m.jar + 20 if cl[-1]['maker'] == 'teleportExit' else 0
            x = s.find_x(width, m.base - h - zone, m.base, want, lo=lo, hi=hi)
            if x is None and (lo is not None or hi is not None):
                x = s.find_x(width, m.base - h - zone, m.base, want)
            if x is None:
                self.scatter(cl, want)
                continue
            top = place_column(s, x + width / 2, m.base, cl)
            if zone:
                s.reserved.append((x, top - zone, x + width, top))

    def ledge_exit(self, ex, y):
        """An exit at a fixed y, standing on a fixed block used as a ledge."""
        m, s = self.m, self.s
        zone = m.exitZone + 2 * m.jar + 20
        w = 2 * ex['hw']
        x = s.find_x(w, y - zone, y + 2 * ex['hh'] + 2 * m.hh, self.tower_cx)
        if x is None:
            raise ValueError('level %d %s: no room for the exit ledge' % (self.level, self.layout))
        top = y + 2 * ex['hh']
        s.add({'maker': 'fixedBlock', 'x': x, 'y': top, 'halfWidth': ex['hw'], 'halfHeight': m.hh})
        el = dict(ex)
        el.update(x=x, y=y, halfWidth=ex['hw'], halfHeight=ex['hh'], absoluteY=True)
        del el['hw'], el['hh']
        s.add(el)
        s.reserved.append((x, y - zone, x + w, y))

    def scatter(self, cl, prefer):
        """Places a column that found no room of its own piece by piece, each resting on the
        ground or on an element; a bomb keeps the piece above it as its load."""
        m, s = self.m, self.s
        i = 0
        while i < len(cl):
            it = cl[i]
            if it['maker'] == 'teleportExit':
                raise ValueError('level %d %s: no room for a teleport exit' % (self.level, self.layout))
            x, y = self.rest_spot(2 * it['hw'], 2 * it['hh'], prefer)
            group = [it]
            if it['maker'] == 'bomb' and i + 1 < len(cl):
                group.append(cl[i + 1])
                i += 1
            place_column(s, x + it['hw'], y + 2 * it['hh'], group)
            i += 1

    # -- static elements --------------------------------------------------------------------
    def spot(self, w, h, prefer_x, prefer_y, m=None):
        """Top-left of a free w x h box near (prefer_x, prefer_y), trying rows upwards."""
        M = self.m
        y = prefer_y
        tried = 0
        while y >= 0 and tried < 60:
            x = self.s.find_x(w, y, y + h, prefer_x, m)
            if x is not None:
                return x, y
            y -= M.row / 2
            tried += 1
        raise ValueError('level %d %s: no room for a %gx%g static element' % (self.level, self.layout, w, h))

    def place_statics(self):
        m, s, c = self.m, self.s, self.c
        cx = self.tower_cx
        # teeth
        angles = list(self.settings['teethAngles'])
        n_teeth = c.get('teeth', 0) - self.exact_count('teeth')
        turned = angles + [None] * (n_teeth - len(angles))
        sides = list(self.e.get('teethSides', []))
        for i, a in enumerate(turned[:n_teeth]):
            hw, hh = m.hw, m.hh
            upright = a is not None and abs(abs(a) - 1.57) < 0.01
            bw, bh = (2 * hh, 2 * hw) if upright else (2 * hw, 2 * hh)
            prefer = cx + (-1 if i % 2 == 0 else 1) * (m.hw + bw)
            if sides:
                prefer = m.W * (0.15 if sides[i] == 'left' else 0.85)
            x, y = self.spot(bw, bh, prefer, m.ground - bh)
            bcx, bcy = x + bw / 2, y + bh / 2
            el = {'maker': 'teeth', 'x': bcx - hw, 'y': bcy - hh, 'halfWidth': hw, 'halfHeight': hh}
            if a is not None:
                el['angle'] = a
            s.add(el)
        # fixed blocks
        size = None
        for sz in self.e.get('sizes', []):
            if sz['maker'] == 'fixedBlock':
                size = (sz['halfWidth'], sz['halfHeight'])
        for i in range(c.get('fixedBlock', 0) - self.exact_count('fixedBlock')):
            hw, hh = size or (m.hw, m.hh)
            prefer = cx + (1 if i % 2 == 0 else -1) * (2 * m.hw + m.gap) * (1 + i // 2)
            x, y = self.spot(2 * hw, 2 * hh, prefer, m.ground - 2 * hh)
            s.add({'maker': 'fixedBlock', 'x': x, 'y': y, 'halfWidth': hw, 'halfHeight': hh})
        # clamps: beside the jar's way down, well below the jar
        jar = self.jar()
        for i, side in enumerate(self.settings['clampSides']):
            hw, hh = m.clamp
            want = (jar['y'] + m.jar + m.clampRows * m.row - hh) if jar else m.ground - 3 * m.row
            want = min(want, m.ground - 2 * hh - 2)
            if side == 1:
                lo, hi = m.margin, m.W / 3
            else:
                lo, hi = m.W * 2 / 3 - 2 * hw, m.W - m.margin - 2 * hw
            # the clamp fires when the jar comes level with it: start it well clear
            trigger = (2 if m.layout == 'tablet' else 1) * 32 + m.row / 2
            jc = jar['y'] + m.jar if jar else -1000
            ys = [yy for yy in range(0, int(m.ground - 2 * hh - 1))
                  if abs(yy + hh - jc) >= trigger]
            ys.sort(key=lambda yy: (abs(yy - want), yy))
            for y in ys:
                x = s.find_x(2 * hw, y, y + 2 * hh, lo if side == 1 else hi, lo=lo, hi=hi)
                if x is not None:
                    break
            else:
                raise ValueError('level %d %s: no room for a clamp' % (self.level, self.layout))
            s.add({'maker': 'clamp', 'x': x, 'y': y, 'halfWidth': hw, 'halfHeight': hh, 'side': side})
        # moving teeth: above the jar, at or above the top edge
        for i, sp in enumerate(self.settings['movingTeethSpeeds']):
            hw, hh = m.moving
            for sz in self.e.get('sizes', []):
                if sz['maker'] == 'movingTeeth':
                    hw, hh = sz.get('halfWidth', hw), sz.get('halfHeight', hh)
            x = (jar['x'] + m.jar - hw) if jar else m.W / 2 - hw
            y = -2 * hh
            if self.level == 68 and m.layout == 'tablet':
                y = 20
            s.add({'maker': 'movingTeeth', 'x': x, 'y': y, 'halfWidth': hw, 'halfHeight': hh, 'speed': sp})
        self.place_guns()

    def rest_spot(self, w, h, prefer, supports=('block', 'ice', 'fixedBlock', 'glueBlock', 'rocket', 'flipTeeth')):
        """Top-left of a free w x h box resting on the ground or on the top of an element,
        nearest to prefer (a centre x), lowest first."""
        m, s = self.m, self.s
        x = s.find_x(w, m.ground - h, m.ground, prefer)
        if x is not None and self.m.layout == 'tablet':
            return x, m.ground - h
        if x is not None:
            return x, m.base - h
        best = None
        for el in s.els:
            if el['maker'] not in supports or el.get('angle') is not None:
                continue
            b = body_box(el)
            if b[2] - b[0] < w * 0.6:
                continue
            for cx in ((b[0] + b[2]) / 2, b[0] + w / 2, b[2] - w / 2):
                bx, by = cx - w / 2, b[1] - h
                if by < 0 or not s.free((bx, by, bx + w, b[1] - m.gap / 2 - 0.1)):
                    continue
                score = (-b[1], abs(cx - prefer))
                if best is None or score < best[0]:
                    best = (score, bx, by)
        if best is None:
            raise ValueError('level %d %s: no resting place for a %gx%g element' % (self.level, self.layout, w, h))
        return best[1], best[2]

    def exact_count(self, maker):
        return sum(1 for e in self.s.els if e['maker'] == maker)

    def jar(self):
        for e in self.s.els:
            if e['maker'] == 'jar':
                return e
        return None

    def place_guns(self):
        m, s = self.m, self.s
        guns = self.settings['guns']
        at = {a['gun']: a for a in self.e.get('elementsAt', []) if 'gun' in a}
        jar = self.jar()
        for i, g in enumerate(guns):
            if 'x' in g and 'halfWidth' in g:
                continue  # fixed guns are placed with the exact elements
            hw, hh = m.gun
            for sz in self.e.get('sizes', []):
                if sz['maker'] == 'gun':
                    hh = sz['halfHeight']
            shift_pts = g['shift'] * 32
            a = g['gunAngle']
            fixed = at.get(i + 1, {})
            cos = math.cos(a)
            if abs(cos) < 0.1:
                # firing down from the top, beside the jar's column
                sx = (jar['x'] + 2 * m.jar + m.gap) if jar else m.W / 2
                if i % 2 == 1:
                    sx = (jar['x'] - m.gap - 2 * hw) if jar else m.W / 2 - 4 * hw
                sy = fixed.get('y', 23 if m.layout == 'tablet' else 2)
            elif cos > 0:
                sx = m.margin
                sy = m.ground - (60 if m.layout == 'tablet' else 44)
            else:
                sx = m.W - m.margin - 2 * hw
                sy = m.ground - (120 if m.layout == 'tablet' else 70)
            x = fixed.get('x', sx + shift_pts)
            y = fixed.get('y', sy)
            if 'x' not in fixed and abs(cos) >= 0.1:
                # keep the gun where it stands in play clear of bodies
                while not s.free((x - shift_pts, y, x - shift_pts + 2 * hw, y + 2 * hh), m.gap / 2) and y > 0:
                    y -= m.row / 2
            el = s.add({'maker': 'gun', 'x': x, 'y': y, 'halfWidth': hw, 'halfHeight': hh,
                        'gunAngle': a, 'shift': g['shift']})
            el['_static'] = True

    def place_bottles(self):
        m, s = self.m, self.s
        r = m.bottle
        for sz in self.e.get('sizes', []):
            if sz['maker'] == 'wineBottle':
                r = sz['radius']
        n = self.c.get('wineBottle', 0) - self.exact_count('wineBottle')
        cx = self.tower_cx
        for i in range(n):
            prefer = cx + (1 if i % 2 == 0 else -1) * (m.hw + 2 * r + m.gap) * (1 + i // 2)
            x = s.find_x(2 * r, m.ground - 2 * r, m.ground, prefer)
            if x is not None:
                s.add({'maker': 'wineBottle', 'x': x, 'y': m.ground - 2 * r, 'radius': r})
                continue
            x, y = self.rest_spot(2 * r, 2 * r, prefer, supports=('block', 'ice', 'fixedBlock'))
            s.add({'maker': 'wineBottle', 'x': x, 'y': y, 'radius': r})

    def place_fixed_extras(self):
        """Elements whose place the summary fixes, and reward shells."""
        m, s, e = self.m, self.s, self.e
        for k, sh in enumerate(self.settings['shells']):
            el = {'maker': 'shell', 'x': sh['x'], 'y': sh['y'], 'radius': sh['radius']}
            if 'motion' in sh:
                el['motion'] = sh['motion']
            s.add(el)
            # a moving shell sweeps its path; keep it free
            r = sh['radius']
            box = [sh['x'], sh['y'], sh['x'] + 2 * r, sh['y'] + 2 * r]
            mo = sh.get('motion', {})
            if mo.get('mode') == 'vertical':
                box[1] -= mo['a'] * 32
                box[3] -= mo['b'] * 32
            elif mo.get('mode') == 'horizontal':
                box[0] += mo['b'] * 32
                box[2] += mo['a'] * 32
            s.reserved.append(tuple(box))
        for g in self.settings['guns']:
            if 'x' in g and 'halfWidth' in g:
                el = s.add({'maker': 'gun', 'x': g['x'], 'y': g['y'], 'halfWidth': g['halfWidth'],
                            'halfHeight': g['halfHeight'], 'gunAngle': g['gunAngle'], 'shift': g['shift']})
                el['_static'] = True
        for x in e.get('elementsExact', []):
            if 'x' in x and 'y' in x and 'element' not in x:
                s.add({k: v for k, v in x.items()})

    # -- creation order -------------------------------------------------------------------------
    def finish(self):
        order = [k for k, _ in self.e['profile']]
        rank = {k: i for i, k in enumerate(order)}

        def kind_of(el):
            if el['maker'] in ('teleportExit', 'teleportEntry'):
                return 'teleportPair'
            if el['maker'] == 'block' and el.get('kind') == 'ice':
                return 'iceTaggedBlock'
            return el['maker']

        els = [el for el in self.s.els]
        # a pair: exit then entry
        def key(el):
            k = kind_of(el)
            sub = el['_seq']
            if k == 'teleportPair':
                sub = el.get('pair', 0) * 2 + (0 if el['maker'] == 'teleportExit' else 1)
            return (rank[k], sub)
        els.sort(key=key)
        fixed = {el['_order']: el for el in els if el.get('_order')}
        if fixed:
            free = [el for el in els if not el.get('_order')]
            out = []
            n = len(els)
            for i in range(2, n + 2):
                out.append(fixed[i] if i in fixed else free.pop(0))
            els = out
        result = [{'maker': 'groundBox'}]
        for el in els:
            result.append({k: v for k, v in el.items() if not k.startswith('_') and k != 'pair'})
        ropes = [{'maker': 'rope', 'bodyA': r['bodyA'], 'bodyB': r['bodyB'], 'sag': r['sag']}
                 for r in self.e.get('ropes', [])]
        if ropes:
            if self.e.get('ropesBeforeJar'):
                j = next(i for i, el in enumerate(result) if el['maker'] == 'jar')
                result[j:j] = ropes
            else:
                result += ropes
        for d in self.e.get('duplicates', []):
            if 'element' in d:
                result[d['element'] - 1]['duplicateOf'] = d['duplicateOf']
        return {'level': self.level, 'layout': self.layout, 'draft': True, 'elements': result}


# ---------------------------------------------------------------------------------------------

def load_summaries(path=None):
    path = path or SUMMARIES
    doc = read_json(path, 'the summary file', MAX_SUMMARY_BYTES)
    entries = doc.get('levels') if isinstance(doc, dict) else None
    if not isinstance(entries, list):
        raise Refused('the summary file %s has no list of "levels"' % path)
    summaries = {}
    for n, e in enumerate(entries, 1):
        if (not isinstance(e, dict) or not isinstance(e.get('level'), int)
                or e.get('layout') not in ('tablet', 'phone')
                or not isinstance(e.get('profile'), list)):
            raise Refused('the summary file %s: levels entry %d needs a "level" number, a '
                          '"layout" (tablet or phone) and a "profile" list' % (path, n))
        summaries[(e['level'], e['layout'])] = e
    return summaries


def make(entry):
    import designs  # per-level adjustments
    fn = designs.DESIGNS.get((entry['level'], entry['layout'])) or designs.DESIGNS.get(entry['level'])
    if fn:
        return fn(entry, Draft)
    return build_narrowing(entry, Draft)


def build_narrowing(entry, cls, prepare=None):
    """Builds a draft; where the pieces find no room, tries again with narrower ones."""
    err = None
    for factor in (1.0, 0.75, 0.6, 0.5):
        d = cls(entry)
        if prepare:
            prepare(d)
        d.m.hw = round(d.m.hw * factor)
        try:
            return d.build()
        except ValueError as e:
            err = e
    raise err


def level_number(text):
    try:
        level = int(text)
    except ValueError:
        raise argparse.ArgumentTypeError('needs a level number, not "%s"' % text)
    if not FIRST_LEVEL <= level <= LAST_LEVEL:
        raise argparse.ArgumentTypeError('%s: there are levels %d to %d'
                                         % (text, FIRST_LEVEL, LAST_LEVEL))
    return level


def main(argv=None):
    global LEVELS
    ap = argparse.ArgumentParser(prog='leveldraft', description=__doc__,
                                 formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument('--level', type=level_number, action='append',
                    help='a level to draft (%d to %d; may be repeated); every level by default'
                    % (FIRST_LEVEL, LAST_LEVEL))
    ap.add_argument('--layout', choices=('tablet', 'phone'), help='one layout; both by default')
    ap.add_argument('--levels', metavar='DIR',
                    help='the level folders (DIR/tablet, DIR/phone) instead of bundle/levels')
    ap.add_argument('--summaries', metavar='FILE',
                    help='the summaries instead of tools/levelcheck/summaries.json')
    args = ap.parse_args(argv)
    # An empty name is refused as the other tools refuse it, not read as "the default".
    if args.levels == '':
        ap.error('argument --levels: needs a folder, not an empty name')
    if args.summaries == '':
        ap.error('argument --summaries: needs a file name, not an empty one')
    if args.levels is not None:
        if not os.path.isdir(args.levels):
            ap.error('argument --levels: %s: not a folder' % args.levels)
        LEVELS = args.levels
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    try:
        summaries = load_summaries(args.summaries)
    except Refused as err:
        print('leveldraft: %s' % err, file=sys.stderr)
        return 2
    failed = 0
    final = 0
    for (level, layout), entry in sorted(summaries.items()):
        if args.level and level not in args.level:
            continue
        if args.layout and layout != args.layout:
            continue
        path = level_path(level, layout)
        try:
            if os.path.lexists(path) and read_level(path).get('draft') is not True:
                final += 1
                # A level asked for by its number is answered by name; a whole run counts them.
                if args.level:
                    print('leveldraft: %s is final ("draft" is not true): left as it is' % path)
                continue
            write_level(make(entry))
            print('leveldraft: wrote the draft %s' % path)
        except Refused as err:
            failed += 1
            print('leveldraft: %s' % err, file=sys.stderr)
        except (ValueError, KeyError, IndexError, TypeError, AttributeError,
                StopIteration) as err:
            failed += 1
            print('leveldraft: level %d %s: %s' % (level, layout, err), file=sys.stderr)
    if final and not args.level:
        print('leveldraft: %d final level files left as they are' % final)
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
