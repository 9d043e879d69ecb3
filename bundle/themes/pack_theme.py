#!/usr/bin/python3
"""Packs a theme folder into a theme package: a zip whose first entry is the root folder
(named after the theme), followed by every skin description (*.otd) of the folder and every
image the theme's images.py draws, all below that root folder.

Each skin must be a JSON object; a skin that is not stops the build. Entries are written in
name order with a fixed date, so the same sources always give the same package. The
package is written beside its destination and then renamed over it.

With --overlay, the skins of a second folder are packed as well, each replacing the theme's
skin of the same name (the tests make a variant of the theme this way); --name gives the
root folder another name.
"""

import argparse
import importlib.util
import json
import os
import shutil
import sys
import zipfile

FIXED_DATE = (2026, 1, 1, 0, 0, 0)


def skins(theme):
    found = []
    for folder, _, files in os.walk(theme):
        for name in files:
            if name.endswith(".otd"):
                path = os.path.join(folder, name)
                found.append((os.path.relpath(path, theme).replace(os.sep, "/"), path))
    return sorted(found)


def check_skin(relative, path):
    with open(path, "rb") as f:
        data = f.read()
    try:
        value = json.loads(data.decode("utf-8"))
    except (UnicodeDecodeError, json.JSONDecodeError) as error:
        sys.exit(f"pack_theme: {relative} is not JSON: {error}")
    if not isinstance(value, dict):
        sys.exit(f"pack_theme: {relative} is not a JSON object")
    return data


def draw_images(theme, work):
    source = importlib.util.spec_from_file_location("theme_images",
                                                    os.path.join(theme, "images.py"))
    module = importlib.util.module_from_spec(source)
    source.loader.exec_module(module)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    module.draw_all(work)
    drawn = []
    for folder, _, files in os.walk(work):
        for name in files:
            path = os.path.join(folder, name)
            drawn.append((os.path.relpath(path, work).replace(os.sep, "/"), path))
    return sorted(drawn)


def entry(name, directory=False):
    info = zipfile.ZipInfo(name, FIXED_DATE)
    info.create_system = 3
    if directory:
        info.external_attr = (0o40755 << 16) | 0x10
    else:
        info.external_attr = 0o100644 << 16
        info.compress_type = zipfile.ZIP_DEFLATED
    return info


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--theme", required=True, help="the theme's source folder")
    parser.add_argument("--work", required=True, help="a folder for the drawn images")
    parser.add_argument("--out", required=True, help="the package to write")
    parser.add_argument("--overlay", help="a folder of skins that replace or add to the theme's")
    parser.add_argument("--name", help="the root folder's name (the theme folder's by default)")
    args = parser.parse_args()

    root = args.name or os.path.basename(os.path.normpath(args.theme))
    found = dict(skins(args.theme))
    if args.overlay:
        found.update(dict(skins(args.overlay)))
    files = [(name, check_skin(name, path)) for name, path in sorted(found.items())]
    for name, path in draw_images(args.theme, args.work):
        with open(path, "rb") as f:
            files.append((name, f.read()))
    files.sort()

    # Two build folders may pack at the same time: each writes its own temporary file.
    temporary = f"{args.out}.{os.getpid()}.tmp"
    with zipfile.ZipFile(temporary, "w") as package:
        package.writestr(entry(root + "/", directory=True), b"")
        for name, data in files:
            package.writestr(entry(root + "/" + name), data)
    os.replace(temporary, args.out)


if __name__ == "__main__":
    main()
