#!/usr/bin/python3
"""Renders every image of the game from the drawings in this folder.

    art/images/build.py [--out DIR] [--jobs N] [--only SUBSTRING] [--force]

Writes each picture of the catalogue (catalogue.py) into DIR (bundle/images by default),
atomically, and a manifest.json beside them that lists every file with its size and, for
sprite sheets, its cell size and frame count. Nothing is redrawn while the drawings, the
catalogue, the font map and the sheet table are unchanged (a digest of them is kept in
DIR/.art-digest); --force draws everything again. The same sources give the same bytes.
"""

import argparse
import hashlib
import json
import multiprocessing
import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)

import catalogue  # noqa: E402
import kit  # noqa: E402

DIGEST = ".art-digest"


def sources_digest():
    h = hashlib.sha256()
    files = sorted(f for f in os.listdir(HERE) if f.endswith(".py"))
    paths = [os.path.join(HERE, f) for f in files]
    paths += [os.path.join(ROOT, "bundle", "fonts.json"),
              os.path.join(ROOT, "bundle", "images", "sheets.json")]
    for p in paths:
        h.update(os.path.basename(p).encode())
        with open(p, "rb") as f:
            h.update(f.read())
    # The fonts drawn into pictures count too: a new version of a face is a new picture.
    for face in sorted(kit.faces().values(), key=lambda f: f["file"]):
        try:
            h.update(str(os.path.getsize(face["file"])).encode())
        except OSError:
            h.update(b"missing")
    return h.hexdigest()


def write_atomically(path, data):
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, path)


def render(args):
    entry, out = args
    surface = entry.paint()
    path = os.path.join(out, entry.name)
    if entry.name.endswith(".jpg"):
        write_atomically(path, jpeg(surface))
    else:
        tmp = path + ".tmp"
        surface.write_to_png(tmp)
        os.replace(tmp, path)
    return entry.name


def jpeg(surface):
    """The surface as a JPEG (an opaque picture), through cjpeg from libjpeg-turbo-progs."""
    w, h = surface.get_width(), surface.get_height()
    data = surface.get_data()
    stride = surface.get_stride()
    rows = bytearray()
    for y in range(h):
        row = data[y * stride:y * stride + w * 4]
        # cairo keeps B, G, R, A in memory on little-endian machines.
        px = bytearray(w * 3)
        px[0::3] = row[2::4]
        px[1::3] = row[1::4]
        px[2::3] = row[0::4]
        rows += px
    ppm = b"P6\n%d %d\n255\n" % (w, h) + bytes(rows)
    return subprocess.run(["cjpeg", "-quality", "86", "-optimize"], input=ppm,
                          stdout=subprocess.PIPE, check=True).stdout


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=os.path.join(ROOT, "bundle", "images"))
    parser.add_argument("--jobs", type=int, default=min(4, os.cpu_count() or 1))
    parser.add_argument("--only", default=None)
    parser.add_argument("--force", action="store_true")
    args = parser.parse_args()

    out = os.path.abspath(args.out)
    os.makedirs(out, exist_ok=True)
    entries = catalogue.entries()
    names = [e.name for e in entries]
    if len(set(names)) != len(names):
        dupes = sorted({n for n in names if names.count(n) > 1})
        sys.exit("art: the catalogue names these files twice: " + ", ".join(dupes))

    digest = sources_digest()
    digest_file = os.path.join(out, DIGEST)
    todo = entries
    if args.only:
        todo = [e for e in entries if args.only in e.name]
    elif not args.force and os.path.exists(digest_file):
        with open(digest_file, encoding="utf-8") as f:
            if f.read().strip() == digest and all(
                    os.path.exists(os.path.join(out, n)) for n in names):
                print("art: %d pictures up to date in %s" % (len(entries), out))
                return

    start = time.monotonic()
    # The biggest pictures first, so that the workers finish together.
    todo = sorted(todo, key=lambda e: -e.width * e.height)
    with multiprocessing.Pool(max(1, args.jobs)) as pool:
        for _ in pool.imap_unordered(render, [(e, out) for e in todo], chunksize=1):
            pass

    manifest = {
        "note": "Written by art/images/build.py from art/images/catalogue.py; do not edit.",
        "images": [e.manifest() for e in sorted(entries, key=lambda e: e.name)],
    }
    write_atomically(os.path.join(out, "manifest.json"),
                     (json.dumps(manifest, indent=1, sort_keys=True) + "\n").encode())
    if not args.only:
        # Pictures that an earlier catalogue drew and this one does not are taken away.
        for f in os.listdir(out):
            if f.endswith((".png", ".jpg")) and f not in set(names):
                os.remove(os.path.join(out, f))
        write_atomically(digest_file, (digest + "\n").encode())
    print("art: drew %d pictures in %.1f s into %s" % (len(todo), time.monotonic() - start, out))


if __name__ == "__main__":
    main()
