#!/usr/bin/env python3
"""Makes the application icons in icons/ from the page's mascot picture (needs Debian's python3-pil)."""
import pathlib

from PIL import Image

ROOT = pathlib.Path(__file__).resolve().parent.parent
MASCOT = ROOT / "ui" / "src" / "assets" / "mascote-mini-square.png"
SIZES = {"32x32.png": 32, "128x128.png": 128, "128x128@2x.png": 256}


def main():
    mascot = Image.open(MASCOT).convert("RGBA")
    folder = ROOT / "icons"
    folder.mkdir(exist_ok=True)
    for name, size in SIZES.items():
        icon = mascot if mascot.size == (size, size) else mascot.resize((size, size), Image.LANCZOS)
        icon.save(folder / name, optimize=True)


if __name__ == "__main__":
    main()
