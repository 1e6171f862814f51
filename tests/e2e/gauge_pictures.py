"""The tray gauge's expected pictures, read from tests/fixtures/gauge-pictures.txt,
the one place they are written out; and a search for them in a screenshot.

    import gauge_pictures
    gauge_pictures.picture(4)          16 rows of 16 (r, g, b, a) tuples
    gauge_pictures.find(rows, 4)       (x, y, factor) of the gauge of level 4 in rows
                                       of (r, g, b[, a]) pixels, or None
    gauge_pictures.shown_level(rows)   the level whose gauge rows show, or None
    gauge_pictures.argb_rows(w, h, data)  an IconPixmap picture as rows of (r, g, b, a)

A gauge is found only when every one of its pixels has its exact colour and each
picture pixel is a whole factor x factor block: a blurred or grey-scaled picture
is not found. Pixels around the gauge are not looked at."""

import os

PATH = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                    "fixtures", "gauge-pictures.txt")
SIDE = 16


def _read(path):
    colours, pictures = {}, []
    with open(path) as f:
        lines = iter(f.read().splitlines())
    for line in lines:
        words = line.split()
        if words[:1] == ["colour"]:
            colours[words[1]] = tuple(int(v) for v in words[2:6])
        elif words[:1] == ["level"]:
            if int(words[1]) != len(pictures):
                raise ValueError("gauge pictures out of order at " + line)
            rows = [next(lines) for _ in range(SIDE)]
            if any(len(row) != SIDE for row in rows):
                raise ValueError("a gauge row without %d pixels in %s" % (SIDE, line))
            pictures.append(rows)
    return colours, pictures


COLOURS, LETTERS = _read(PATH)
LEVELS = len(LETTERS)


def picture(level):
    """The gauge of a level as 16 rows of 16 (r, g, b, a)."""
    return [[COLOURS[c] for c in row] for row in LETTERS[level]]


def argb_rows(width, height, data):
    """Rows of (r, g, b, a) of a StatusNotifierItem picture (ARGB32, network order)."""
    data = bytes(data)
    pixel = lambda i: (data[i + 1], data[i + 2], data[i + 3], data[i])  # noqa: E731
    return [[pixel((row * width + col) * 4) for col in range(width)] for row in range(height)]


# Row 1 first: it holds cells, so a plain black or light panel fails at once.
_ROW_ORDER = [1, 0] + list(range(2, SIDE))


def _matches(rows, level, x, y, factor):
    for r in _ROW_ORDER:
        for c, letter in enumerate(LETTERS[level][r]):
            want = COLOURS[letter]
            for dy in range(factor):
                line = rows[y + r * factor + dy]
                for dx in range(factor):
                    got = line[x + c * factor + dx]
                    if got[:3] != want[:3] or (len(got) > 3 and got[3] != want[3]):
                        return False
    return True


def find(rows, level):
    """(x, y, factor) of the gauge of level in rows of pixels, exact and enlarged by
    a whole factor, the largest factor first; None where it is not there."""
    height = len(rows)
    width = len(rows[0]) if rows else 0
    corner = COLOURS[LETTERS[level][0][0]][:3]
    for factor in range(min(width, height) // SIDE, 0, -1):
        span = SIDE * factor
        for y in range(height - span + 1):
            for x in range(width - span + 1):
                if rows[y][x][:3] == corner and _matches(rows, level, x, y, factor):
                    return x, y, factor
    return None


def shown_level(rows):
    """The level whose gauge rows show, crisp and in exact colours; None if none."""
    for level in range(LEVELS):
        if find(rows, level):
            return level
    return None
