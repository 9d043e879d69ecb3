#!/usr/bin/env python3
"""Checks the level files in bundle/levels against tools/levelcheck/summaries.json and for a
still start: structure, kind profile, jar, machine settings, ropes, fixed placements; then
overlaps, support, screen bounds, the jar's start contacts, loaded bombs and clear shells.

    tools/leveldraft/checklevels.py [--level N]... [--layout tablet|phone] [--quiet]

Prints one line per problem and a count; exits 1 when any check fails.
"""
import argparse
import json
import math
import os
import re
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..'))
LEVELS = os.path.join(ROOT, 'bundle', 'levels')
SUMMARIES = os.path.join(ROOT, 'tools', 'levelcheck', 'summaries.json')

FIELDS = {
    'groundBox': set(),
    'block': {'x', 'y', 'halfWidth', 'halfHeight', 'kind'},
    'ice': {'x', 'y', 'halfWidth', 'halfHeight'},
    'fixedBlock': {'x', 'y', 'halfWidth', 'halfHeight'},
    'teeth': {'x', 'y', 'halfWidth', 'halfHeight', 'angle'},
    'flipTeeth': {'x', 'y', 'halfWidth', 'halfHeight', 'phase', 'startFlipped'},
    'teleportExit': {'x', 'y', 'halfWidth', 'halfHeight', 'image'},
    'teleportEntry': {'x', 'y', 'halfWidth', 'halfHeight', 'image'},
    'rocket': {'x', 'y', 'halfWidth', 'halfHeight', 'goesRight'},
    'bomb': {'x', 'y', 'halfWidth', 'halfHeight'},
    'verticalBar': {'x', 'y', 'halfWidth', 'halfHeight'},
    'gun': {'x', 'y', 'halfWidth', 'halfHeight', 'gunAngle', 'shift'},
    'clamp': {'x', 'y', 'halfWidth', 'halfHeight', 'side'},
    'movingTeeth': {'x', 'y', 'halfWidth', 'halfHeight', 'speed'},
    'glueBlock': {'x', 'y', 'halfWidth', 'halfHeight'},
    'jar': {'x', 'y'},
    'wineBottle': {'x', 'y', 'radius'},
    'shell': {'x', 'y', 'radius', 'motion'},
    'rope': {'bodyA', 'bodyB', 'sag'},
}
REQUIRED_EXTRA = {'flipTeeth': {'phase', 'startFlipped'}, 'teleportExit': {'image'},
                  'teleportEntry': {'image'}, 'rocket': {'goesRight'}, 'gun': {'gunAngle', 'shift'},
                  'clamp': {'side'}, 'movingTeeth': {'speed'}}
STATIC = {'groundBox', 'fixedBlock', 'teeth', 'verticalBar', 'gun', 'clamp', 'movingTeeth', 'shell'}
SENSOR = {'gun', 'clamp', 'movingTeeth', 'shell'}
HAZARD = {'teeth', 'flipTeeth', 'movingTeeth', 'clamp', 'gun', 'teleportEntry'}
# overlaps that the fixed layouts themselves contain (element numbers)
KNOWN_OVERLAPS = {(22, 'tablet'): {(4, 11), (5, 13), (7, 12)}, (105, 'tablet'): {(9, 18)}}


class Layout:
    def __init__(self, name):
        t = name == 'tablet'
        self.W, self.H = (1024, 768) if t else (480, 320)
        self.ground = 703 if t else 290
        self.jar = 50 if t else 25
        self.gap = 10 if t else 3        # largest start gap below a dynamic element
        self.jar_gap = 10 if t else 3    # below the jar


def kind_of(el):
    if el['maker'] in ('teleportExit', 'teleportEntry'):
        return 'teleportPair'
    if el['maker'] == 'block' and el.get('kind') == 'ice':
        return 'iceTaggedBlock'
    return el['maker']


def profile(els):
    out = []
    for el in els:
        if el['maker'] in ('rope', 'teleportEntry') or el.get('duplicateOf'):
            continue
        k = kind_of(el)
        if out and out[-1][0] == k:
            out[-1][1] += 1
            continue
        for p in out:
            if p[0] == k:
                p[1] += 1
                break
        else:
            out.append([k, 1])
    return out


def box(el, L):
    if el['maker'] == 'groundBox':
        return (0, L.ground, L.W, L.ground + 50)
    if el['maker'] == 'jar':
        return (el['x'], el['y'], el['x'] + 2 * L.jar, el['y'] + 2 * L.jar)
    if 'radius' in el:
        r = el['radius']
        return (el['x'], el['y'], el['x'] + 2 * r, el['y'] + 2 * r)
    hw, hh = el['halfWidth'], el['halfHeight']
    cx, cy = el['x'] + hw, el['y'] + hh
    if el['maker'] == 'gun':
        cx -= el['shift'] * 32
        a = el['gunAngle']
        c, s = abs(math.cos(a)), abs(math.sin(a))
        hw, hh = hw * c + hh * s, hw * s + hh * c
    a = el.get('angle')
    if a is not None and abs(abs(a) - 1.57) < 0.01:
        hw, hh = hh, hw
    return (cx - hw, cy - hh, cx + hw, cy + hh)


def overlap(a, b):
    return min(a[2], b[2]) - max(a[0], b[0]), min(a[3], b[3]) - max(a[1], b[1])


def close(a, b):
    return abs(a - b) < 1e-6


def check(doc, entry, level, layout):
    L = Layout(layout)
    errs = []
    err = errs.append
    els = doc.get('elements', [])
    if doc.get('level') != level or doc.get('layout') != layout:
        err('level/layout fields do not match the file name')
    if not isinstance(doc.get('draft'), bool):
        err('draft is not a boolean')
    if entry['complete'] and doc.get('draft') is not False:
        err('a fixed layout must have draft false')
    if not els or els[0] != {'maker': 'groundBox'}:
        err('element 1 is not the ground box')
    for i, el in enumerate(els, 1):
        mk = el.get('maker')
        if mk not in FIELDS:
            err('#%d: unknown maker %r' % (i, mk))
            continue
        extra = set(el) - FIELDS[mk] - {'maker', 'absoluteY', 'duplicateOf'}
        if extra:
            err('#%d: fields not for %s: %s' % (i, mk, sorted(extra)))
        missing = (FIELDS[mk] - {'kind', 'angle', 'motion'}) - set(el)
        if missing:
            err('#%d: missing %s' % (i, sorted(missing)))
        if mk == 'teleportExit' and (i >= len(els) or els[i]['maker'] != 'teleportEntry'
                                     or els[i].get('image') != el.get('image')):
            err('#%d: a teleport exit not followed by its entry of the same image' % i)
        if mk == 'teleportEntry' and els[i - 2]['maker'] != 'teleportExit':
            err('#%d: a teleport entry without its exit right before it' % i)
        if 'duplicateOf' in el:
            d = el['duplicateOf']
            o = els[d - 1] if 1 <= d < i else None
            if not o or any(o.get(k) != el.get(k) for k in ('maker', 'x', 'y', 'halfWidth', 'halfHeight')):
                err('#%d: duplicateOf %r is not the same placement' % (i, d))
    if errs:
        return errs
    jars = [i for i, el in enumerate(els, 1) if el['maker'] == 'jar']
    if level <= 96 and len(jars) != 1:
        err('%d jars' % len(jars))
    if level > 96 and jars:
        err('a jar in a reward level')
    if profile(els) != entry['profile']:
        err('profile %s, summary %s' % (profile(els), entry['profile']))
    if entry.get('jar') and jars and [els[jars[0] - 1]['x'], els[jars[0] - 1]['y']] != entry['jar']:
        err('jar at %s, summary %s' % ([els[jars[0] - 1]['x'], els[jars[0] - 1]['y']], entry['jar']))

    def of(mk):
        return [el for el in els if el['maker'] == mk]
    if [{'phase': e['phase'], 'startFlipped': e['startFlipped']} for e in of('flipTeeth')] != entry.get('flipTeeth', []):
        err('flip teeth settings differ')
    if [{'goesRight': e['goesRight']} for e in of('rocket')] != entry.get('rockets', []):
        err('rocket settings differ')
    if [e['image'] for e in of('teleportExit')] != entry.get('teleportImages', []):
        err('teleport images differ')
    bases = [L.H - (e['y'] + e['halfHeight']) for e in of('verticalBar')]
    if len(bases) != len(entry.get('verticalMoverBases', [])) or not all(
            close(a, b) for a, b in zip(bases, entry.get('verticalMoverBases', []))):
        err('vertical mover bases %s, summary %s' % (bases, entry.get('verticalMoverBases')))
    guns = of('gun')
    sg = entry.get('guns', [])
    if len(guns) != len(sg):
        err('%d guns, summary %d' % (len(guns), len(sg)))
    for g, s in zip(guns, sg):
        if not close(g['gunAngle'], s['gunAngle']) or not close(g['shift'], s['shift']):
            err('gun angle/shift differ')
        for k in ('x', 'y', 'halfWidth', 'halfHeight'):
            if k in s and not close(g[k], s[k]):
                err('gun %s %s, summary %s' % (k, g[k], s[k]))
    if [e['side'] for e in of('clamp')] != entry.get('clampSides', []):
        err('clamp sides differ')
    sp = [e['speed'] for e in of('movingTeeth')]
    if len(sp) != len(entry.get('movingTeethSpeeds', [])) or not all(
            close(a, b) for a, b in zip(sp, entry.get('movingTeethSpeeds', []))):
        err('moving teeth speeds differ')
    shells = of('shell')
    ss = entry.get('shells', [])
    if [(e['x'], e['y'], e['radius'], e.get('motion')) for e in shells] != [
            (s['x'], s['y'], s['radius'], s.get('motion')) for s in ss]:
        err('shells differ from the summary')
    teeth = of('teeth')
    if 'teethAngles' in entry:
        got = [e['angle'] for e in teeth if 'angle' in e]
        if sorted(got) != sorted(entry['teethAngles']):
            err('teeth angles %s, summary %s' % (got, entry['teethAngles']))
    ropes = [(i, el) for i, el in enumerate(els, 1) if el['maker'] == 'rope']
    want = entry.get('ropes', [])
    if [(r['bodyA'], r['bodyB'], r['sag']) for _, r in ropes] != [(r['bodyA'], r['bodyB'], r['sag']) for r in want]:
        err('ropes differ from the summary')
    for i, r in ropes:
        for b in (r['bodyA'], r['bodyB']):
            if not (2 <= b < i) or els[b - 1]['maker'] in ('rope', 'jar', 'groundBox'):
                err('#%d: the rope names #%d, not an earlier body' % (i, b))
    if ropes:
        before = entry.get('ropesBeforeJar', False)
        idx = [i for i, _ in ropes]
        if before:
            ok = jars and idx == list(range(jars[0] - len(idx), jars[0])) and jars[0] == len(els) - sum(
                1 for el in els[jars[0]:] if el['maker'] == 'rope') and jars[0] == len(els)
        else:
            ok = idx == list(range(len(els) - len(idx) + 1, len(els) + 1))
        if not ok:
            err('ropes are not where the summary puts them')
    for x in entry.get('elementsExact', []):
        cands = [els[x['element'] - 1]] if 'element' in x else [el for el in els if el['maker'] == x['maker']]
        keys = [k for k in ('maker', 'kind', 'x', 'y', 'halfWidth', 'halfHeight', 'angle') if k in x]
        if not any(all(c.get(k) == x[k] for k in keys) for c in cands):
            err('no element matches the fixed placement %s' % x)
        if 'below' in x:
            b = els[x['element'] - 1]
            top = [els[n - 1] for n in x['below']]
            if not all(abs(t['y'] + 2 * t['halfHeight'] - b['y']) <= 0.5 for t in top):
                err('#%d is not right below %s' % (x['element'], x['below']))
    for a in entry.get('elementsAt', []):
        el = guns[a['gun'] - 1] if 'gun' in a else els[a['element'] - 1]
        for k in ('x', 'y', 'absoluteY'):
            if k in a and el.get(k) != a[k]:
                err('element %s: %s is %s, summary %s' % (a, k, el.get(k), a[k]))
    for sz in entry.get('sizes', []):
        for el in of(sz['maker']):
            for k in ('halfWidth', 'halfHeight', 'radius'):
                if k in sz and el.get(k) != sz[k]:
                    err('%s %s %s, summary %s' % (sz['maker'], k, el.get(k), sz[k]))
    for d in entry.get('duplicates', []):
        if 'element' in d and els[d['element'] - 1].get('duplicateOf') != d['duplicateOf']:
            err('#%d should be marked duplicateOf %d' % (d['element'], d['duplicateOf']))
    if entry.get('sameOrderAs'):
        pass  # checked by the caller, which has both documents
    return errs + physical(els, L, level, layout)


def physical(els, L, level, layout):
    errs = []
    err = errs.append
    known = KNOWN_OVERLAPS.get((level, layout), set())
    bodies = []
    for i, el in enumerate(els, 1):
        if el['maker'] in ('rope', 'groundBox'):
            continue
        b = box(el, L)
        if el.get('duplicateOf'):
            # checked as the builder places a repeat: one row higher
            b = (b[0], b[1] - (b[3] - b[1]), b[2], b[1])
        bodies.append((i, el, b))
    ground = (0, L.ground, L.W, L.ground + 50)
    for a in range(len(bodies)):
        for b in range(a + 1, len(bodies)):
            i, ei, bi = bodies[a]
            j, ej, bj = bodies[b]
            if ei['maker'] in STATIC and ej['maker'] in STATIC:
                continue
            ox, oy = overlap(bi, bj)
            if ox > 0.5 and oy > 0.5 and (i, j) not in known:
                err('#%d %s and #%d %s overlap by %.1f x %.1f' % (i, ei['maker'], j, ej['maker'], ox, oy))
    # every dynamic body rests on something
    for i, el, b in bodies:
        if el['maker'] in STATIC:
            continue
        cx = (b[0] + b[2]) / 2
        gap_max = L.jar_gap if el['maker'] == 'jar' else L.gap
        sup = []
        for j, ej, bj in bodies + [(1, {'maker': 'groundBox'}, ground)]:
            if j == i or ej['maker'] in ('gun', 'clamp', 'movingTeeth', 'shell'):
                continue
            g = bj[1] - b[3]
            low = -6 if (min(i, j), max(i, j)) in known else -0.5
            if low <= g <= gap_max and min(b[2], bj[2]) - max(b[0], bj[0]) > 1:
                sup.append((j, ej, bj))
        if not sup:
            err('#%d %s rests on nothing' % (i, el['maker']))
            continue
        lo = min(s[2][0] for s in sup)
        hi = max(s[2][2] for s in sup)
        if not lo <= cx <= hi:
            err('#%d %s: its centre is not over its support' % (i, el['maker']))
        if el['maker'] == 'jar':
            if any(s[1]['maker'] == 'fixedBlock' for s in sup):
                err('the jar starts on a fixed block')
            if any(s[1]['maker'] == 'groundBox' for s in sup):
                err('the jar starts on the ground')
        if el['maker'] == 'wineBottle' and not any(s[2][0] <= cx <= s[2][2] for s in sup):
            err('#%d bottle: no support under its centre' % i)
        # on screen
        if b[0] < -0.5 or b[2] > L.W + 0.5 or b[1] < -0.5:
            err('#%d %s is off screen' % (i, el['maker']))
    # the jar touches no hazard
    for i, el, b in bodies:
        if el['maker'] != 'jar':
            continue
        for j, ej, bj in bodies:
            if ej['maker'] in HAZARD:
                ox, oy = overlap(b, bj)
                if ox > -1 and oy > -1:
                    err('the jar touches #%d %s at the start' % (j, ej['maker']))
    # a clamp level with the jar would slide into it during the level-start zoom
    for i, el, b in bodies:
        if el['maker'] != 'jar':
            continue
        for j, ej, bj in bodies:
            if ej['maker'] == 'clamp':
                d = abs((b[1] + b[3]) / 2 - (bj[1] + bj[3]) / 2) / 32
                if d < (2 if L.W == 1024 else 1):
                    err('clamp #%d starts level with the jar' % j)
    # bombs carry a load
    for i, el, b in bodies:
        if el['maker'] != 'bomb':
            continue
        if not any(ej['maker'] not in SENSOR and -0.5 <= b[1] - bj[3] <= L.gap and min(b[2], bj[2]) - max(b[0], bj[0]) > 1
                   for j, ej, bj in bodies if j != i):
            err('#%d bomb carries nothing' % i)
    # shells are clear of bodies
    for i, el, b in bodies:
        if el['maker'] != 'shell':
            continue
        for j, ej, bj in bodies:
            if j != i and ej['maker'] not in SENSOR:
                ox, oy = overlap(b, bj)
                if ox > 0 and oy > 0:
                    err('shell #%d touches #%d %s' % (i, j, ej['maker']))
    return errs


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument('--level', type=int, action='append')
    ap.add_argument('--layout', choices=('tablet', 'phone'))
    ap.add_argument('--quiet', action='store_true')
    args = ap.parse_args(argv)
    with open(SUMMARIES, encoding='utf-8') as f:
        entries = json.load(f)['levels']
    bad = 0
    for entry in entries:
        level, layout = entry['level'], entry['layout']
        if args.level and level not in args.level or args.layout and layout != args.layout:
            continue
        path = os.path.join(LEVELS, layout, 'level-%03d.json' % level)
        try:
            with open(path, encoding='utf-8') as f:
                doc = json.load(f)
            errs = check(doc, entry, level, layout)
            if entry.get('sameOrderAs'):
                o = entry['sameOrderAs']
                with open(os.path.join(LEVELS, o['layout'], 'level-%03d.json' % o['level']), encoding='utf-8') as f:
                    other = json.load(f)
                if [e['maker'] for e in other['elements']] != [e['maker'] for e in doc['elements']]:
                    errs.append('the makers are not in the order of %s %d' % (o['layout'], o['level']))
        except (OSError, ValueError, KeyError, TypeError, IndexError) as e:
            errs = ['cannot check: %r' % e]
        if errs:
            bad += 1
            for e in errs:
                print('%s %3d: %s' % (layout, level, e))
        elif not args.quiet:
            print('%s %3d: ok' % (layout, level))
    print('%d of the checked layouts have problems' % bad)
    return 1 if bad else 0


if __name__ == '__main__':
    sys.exit(main())
