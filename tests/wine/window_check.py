#!/usr/bin/env python3
"""Compares a native picture of a window with one taken under Wine.

  window_check.py NATIVE.png WINE.png

Both are the window's client area, so they must be of one size. Text is
found where it is, not where it is meant to be: the pictures are cut into
tiles, and a tile holds text when at least two of its rows cross two or
more separate runs of ink (pixels far from the tile's most common colour).
A bar or a frame line crosses a row once, and frame lines side by side
cross every row alike; letters cross rows again and again, each its own way.
Then most tiles with text under Wine must have text natively in the same
place, give or take a tile (the native faces are not Windows' faces), and
most native text must stand where Wine has text too.

Pictures are read as ball_check.py reads them (ImageMagick's convert, raw RGB).
"""
import sys

import ball_check

TILE_WIDTH, TILE_HEIGHT = 16, 8
NEAR = 1  # tiles of slack in each direction
RECALL = 0.85  # share of Wine's text tiles that native text must meet
PRECISION = 0.75  # share of native text tiles that Wine's text must meet


def picture(path):
    """(width, height, grey levels) of a picture file."""
    width, height, raw = ball_check.picture(path)
    grey = [(raw[i] * 30 + raw[i + 1] * 59 + raw[i + 2] * 11) // 100 for i in range(0, len(raw), 3)]
    return width, height, grey


def text_tiles(width, height, grey):
    tiles = set()
    for ty in range(height // TILE_HEIGHT):
        for tx in range(width // TILE_WIDTH):
            left = tx * TILE_WIDTH
            rows = [grey[(ty * TILE_HEIGHT + y) * width + left:(ty * TILE_HEIGHT + y) * width + left + TILE_WIDTH]
                    for y in range(TILE_HEIGHT)]
            values = [v for row in rows for v in row]
            background = max(set(values), key=values.count)
            crossed = []
            for row in rows:
                ink = tuple(abs(v - background) > 64 for v in row)
                runs = sum(1 for i, on in enumerate(ink) if on and (i == 0 or not ink[i - 1]))
                if runs >= 2:
                    crossed.append(ink)
            # Frame lines side by side cross every row alike.
            if len(crossed) >= 2 and len(set(crossed)) >= 2:
                tiles.add((tx, ty))
    return tiles


def near(tile, tiles):
    x, y = tile
    return any((x + dx, y + dy) in tiles for dx in range(-NEAR, NEAR + 1) for dy in range(-NEAR, NEAR + 1))


def main(native_path, wine_path):
    nw, nh, native_grey = picture(native_path)
    ww, wh, wine_grey = picture(wine_path)
    name = wine_path.rsplit("/", 1)[-1]
    if (nw, nh) != (ww, wh):
        print(f"FAIL: {name}: native {nw} x {nh}, under Wine {ww} x {wh}")
        return 1
    native, wine = text_tiles(nw, nh, native_grey), text_tiles(ww, wh, wine_grey)
    if not wine:
        print(f"FAIL: {name}: no text under Wine")
        return 1
    recall = sum(near(t, native) for t in wine) / len(wine)
    precision = sum(near(t, wine) for t in native) / len(native) if native else 0.0
    verdict = "ok" if recall >= RECALL and precision >= PRECISION else "FAIL"
    print(f"{verdict}: {name}: {nw} x {nh}; {len(wine)} text tiles under Wine, {len(native)} natively; "
          f"{recall:.0%} of Wine's met natively (at least {RECALL:.0%}), "
          f"{precision:.0%} of the native ones under Wine (at least {PRECISION:.0%})")
    if verdict != "ok":
        missing = sorted(t for t in wine if not near(t, native))[:12]
        missing = [(x * TILE_WIDTH, y * TILE_HEIGHT) for x, y in missing]
        print(f"  Wine's text without native text near it, at (x, y) in tiles of {TILE_WIDTH} x {TILE_HEIGHT}: {missing}")
    return verdict != "ok"


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1], sys.argv[2]))
