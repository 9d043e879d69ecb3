"""Adjustments of single levels to the automatic drafts of leveldraft.py.

DESIGNS maps (level, layout) to a function (entry, Draft) -> level document. Most levels need
none; these fix element numbers that the summary names, repeated placements and sizes that the
automatic draft cannot follow.
"""


def doc(entry, elements):
    """A draft document from (maker, fields) tuples in creation order; the summary's ropes
    go last, or just before the jar where the summary says so."""
    els = [{'maker': 'groundBox'}]
    for mk, fields in elements:
        el = {'maker': mk}
        el.update(fields)
        els.append(el)
    ropes = [{'maker': 'rope', 'bodyA': r['bodyA'], 'bodyB': r['bodyB'], 'sag': r['sag']}
             for r in entry.get('ropes', [])]
    if entry.get('ropesBeforeJar'):
        j = next(i for i, el in enumerate(els) if el['maker'] == 'jar')
        els[j:j] = ropes
    else:
        els += ropes
    return {'level': entry['level'], 'layout': entry['layout'], 'draft': True, 'elements': els}


def box(x, y, hw, hh, **kw):
    d = {'x': x, 'y': y, 'halfWidth': hw, 'halfHeight': hh}
    d.update(kw)
    return d


def ball(x, y, r):
    return {'x': x, 'y': y, 'radius': r}


def reorder(document, pattern):
    """Puts the elements before the jar into the order of pattern: one key per element from
    element 2 on, a maker or 'teeth:<angle>'."""
    els = document['elements']
    jar = next(i for i, el in enumerate(els) if el['maker'] == 'jar')
    body = [el for el in els[1:jar] if el['maker'] != 'rope']
    ropes = [el for el in els[1:jar] if el['maker'] == 'rope']

    def key(el):
        return 'teeth:%g' % el['angle'] if el['maker'] == 'teeth' and 'angle' in el else el['maker']
    pools = {}
    for el in body:
        pools.setdefault(key(el), []).append(el)
    out = [pools[k].pop(0) for k in pattern]
    if any(pools.values()) or len(out) != len(body):
        raise ValueError('the pattern does not cover the elements')
    document['elements'] = [els[0]] + out + ropes + els[jar:]
    return document


def level62_phone(entry, Draft):
    # the tablet's design: blocks on rows of bottles, blocks 70 x 13 and bottles of radius 17
    B, r = 70, 17
    x0 = 170
    els = [('block', box(x0, 262, B, 13))]
    y = 262
    for row in ((8, 98, 53), (8, 98, 53), (13, 88)):
        y -= 2 * r
        els += [('wineBottle', ball(x0 + dx, y, r)) for dx in row]
        y -= 26
        els.append(('block', box(x0, y, B, 13)))
    els.append(('jar', {'x': x0 + B - 25, 'y': y - 50}))
    return doc(entry, els)


def level65_tablet(entry, Draft):
    # the ice at (500, 503) is placed twice; the block at 423 stands on the repeat when the
    # builder raises it into the empty row at 463
    return doc(entry, [
        ('ice', box(500, 503, 80, 20)),
        ('ice', box(500, 503, 80, 20, duplicateOf=2)),
        ('ice', box(280, 663, 300, 20)),
        ('ice', box(905, 583, 50, 20)),
        ('block', box(280, 623, 300, 20)),
        ('block', box(280, 543, 300, 20)),
        ('block', box(500, 423, 80, 20)),
        ('block', box(905, 663, 50, 20)),
        ('block', box(905, 623, 50, 20)),
        ('wineBottle', ball(300, 583, 20)),
        ('wineBottle', ball(420, 583, 20)),
        ('wineBottle', ball(560, 583, 20)),
        ('wineBottle', ball(700, 583, 20)),
        ('wineBottle', ball(820, 583, 20)),
        ('jar', {'x': 530, 'y': 323}),
        ('fixedBlock', box(60, 663, 80, 20)),
    ])


def level68_tablet(entry, Draft):
    # the second exit stands at the absolute y 463, on the fixed block as a ledge
    from leveldraft import build_narrowing

    def prepare(d):
        d.exit_ledge = {1: 463}
    return build_narrowing(entry, Draft, prepare)


def level78(entry, Draft):
    t = entry['layout'] == 'tablet'
    fl = entry['flipTeeth'][0] if t else None
    if t:
        els = [
            ('block', box(580, 663, 80, 20)),
            ('block', box(580, 463, 80, 20)),
            ('block', box(300, 663, 80, 20)),
            ('block', box(530, 543, 130, 20)),
            ('glueBlock', box(300, 623, 80, 20)),
            ('block', box(530, 543, 130, 20, duplicateOf=5)),
            ('bomb', box(580, 583, 80, 40)),
            ('glueBlock', box(830, 663, 80, 20)),
            ('flipTeeth', box(300, 583, 80, 20, **fl)),
            ('gun', box(50, 643, 33, 5.625, gunAngle=entry['guns'][0]['gunAngle'], shift=1.25)),
            ('jar', {'x': 610, 'y': 363}),
            ('fixedBlock', box(100, 663, 80, 20)),
        ]
    else:
        els = [
            ('block', box(315, 262, 40, 13)),
            ('block', box(315, 132, 40, 13)),
            ('block', box(140, 262, 40, 13)),
            ('block', box(290, 184, 65, 13)),
            ('glueBlock', box(140, 236, 40, 13)),
            ('block', box(290, 184, 65, 13, duplicateOf=5)),
            ('bomb', box(315, 210, 40, 26)),
            ('glueBlock', box(40, 262, 40, 13)),
            ('block', box(140, 210, 40, 13)),
            ('gun', box(45, 220, 16, 3, gunAngle=entry['guns'][0]['gunAngle'], shift=1.25)),
            ('jar', {'x': 330, 'y': 82}),
            ('fixedBlock', box(232, 262, 35, 13)),
        ]
    return doc(entry, els)


def level85(entry, Draft):
    if entry['layout'] == 'tablet':
        els = [
            ('block', box(400, 663, 120, 20)),
            ('block', box(440, 503, 80, 20)),
            ('block', box(700, 663, 80, 20)),
            ('block', box(420, 623, 50, 20, kind='ice')),
            ('block', box(540, 623, 40, 20, kind='ice')),
            ('block', box(400, 583, 120, 20)),
            ('block', box(720, 623, 60, 20, kind='ice')),
            ('glueBlock', box(440, 543, 80, 20)),
            ('jar', {'x': 470, 'y': 403}),
        ]
    else:
        els = [
            ('block', box(170, 262, 60, 13)),
            ('block', box(190, 158, 40, 13)),
            ('block', box(320, 262, 40, 13)),
            ('block', box(178, 236, 25, 13, kind='ice')),
            ('block', box(240, 236, 20, 13, kind='ice')),
            ('block', box(170, 210, 60, 13)),
            ('block', box(332, 236, 28, 13, kind='ice')),
            ('glueBlock', box(190, 184, 40, 13)),
            ('jar', {'x': 205, 'y': 108}),
        ]
    return doc(entry, els)


def level86(entry, Draft):
    # the rope joins the top block of the left stack (9) to the bottom block of the right (10)
    t = entry['layout'] == 'tablet'
    if t:
        L, T, R, F, hw, R0, dy, hh = 100, 440, 680, 860, 80, 663, 40, 20
        far = 70
    else:
        L, T, R, F, hw, R0, dy, hh = 40, 200, 320, 410, 40, 262, 26, 13
        far = 30
    row = lambda k: R0 - k * dy
    img = entry['teleportImages'][0]
    jar = (T + hw - (50 if t else 25), row(4) - (100 if t else 50))
    return doc(entry, [
        ('block', box(F, row(0), far, hh)),          # 2
        ('ice', box(L, row(0), hw, hh)),             # 3 left stack
        ('ice', box(L, row(1), hw, hh)),             # 4
        ('ice', box(T, row(1), hw, hh)),             # 5 tower
        ('ice', box(T, row(3), hw, hh)),             # 6
        ('ice', box(R, row(1), hw, hh)),             # 7 right column
        ('ice', box(R, row(2), hw, hh)),             # 8
        ('block', box(L, row(2), hw, hh)),           # 9 top of the left stack
        ('block', box(T, row(0), hw, hh)),           # 10 bottom of the tower
        ('block', box(T, row(4), hw, hh)),           # 11
        ('block', box(R, row(0), hw, hh)),           # 12
        ('block', box(F, row(1), far, hh)),          # 13
        ('teleportExit', box(R, row(3), hw, hh, image=img)),
        ('teleportEntry', box(T, row(2), hw, hh, image=img)),
        ('jar', {'x': jar[0], 'y': jar[1]}),
    ])


def level94(entry, Draft):
    d = Draft(entry).build()
    if entry['layout'] == 'tablet':
        pattern = ['block', 'block', 'ice', 'block', 'teeth:-3.14', 'flipTeeth', 'movingTeeth', 'block',
                   'ice', 'block', 'ice', 'block', 'block', 'block', 'teeth:-1.57']
    else:
        pattern = ['block', 'block', 'ice', 'block', 'ice', 'flipTeeth', 'movingTeeth', 'block',
                   'ice', 'block', 'ice', 'block', 'block', 'block', 'teeth:-1.57']
    return reorder(d, pattern)


def level114_phone(entry, Draft):
    # the sweeps of the moving shells leave little ground: narrower pieces
    d = Draft(entry)
    d.m.hw = 22
    return d.build()


DESIGNS = {
    (62, 'phone'): level62_phone,
    (65, 'tablet'): level65_tablet,
    (68, 'tablet'): level68_tablet,
    (78, 'tablet'): level78, (78, 'phone'): level78,
    (85, 'tablet'): level85, (85, 'phone'): level85,
    (86, 'tablet'): level86, (86, 'phone'): level86,
    (94, 'tablet'): level94, (94, 'phone'): level94,
}
