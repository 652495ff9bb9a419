# usage: parameter_links.py < LINKS.json
# The mapping of a multiparameter's value through its parameter links, written out from the
# formulas: the shape (a straight line a + (b - a) x), a formula before or after the range,
# invert, the five range modes with the first link's range where asked, the clamps to 0..1
# (a result that is no number becomes 1), and what each target class keeps of a normalized
# value. Prints the target's normalized value after the move, one link a line.
import json
import math
import sys


def clamp(x):
    x = x if x < 1 else 1.0
    return x if x > 0 else 0.0


def map_range(m, link, first, index):
    source = first if link["ufr"] and index != 0 else link
    if link["inv"]:
        m = -m
    v, r, mx, mode = source["v"], source["r"], source["mx"], source["fr"]
    u = (m + 1) / 2
    if mode == 0:
        result = v + m * min(r / 2, v, 1 - v)
    elif mode == 1:
        c = max(min(v, 1 - r / 2), r / 2)
        result = c + m * r / 2
    elif mode == 2:
        result = v + u * min(r, 1 - v)
    elif mode == 3:
        result = v - u * min(r, v)
    elif mode == 4:
        result = v + u * (mx - v)
    else:
        result = v
    return clamp(result)


def formula(link, x):
    names = {"x": x, "sqrt": math.sqrt, "min": min, "max": max, "abs": abs}
    names.update(link.get("vars", {}))
    return eval(link["expr"], {"__builtins__": {}}, names)


def map_value(x, link, first, index):
    if link["shape"] is not None:
        a, b = link["shape"]
        x = a + (b - a) * x
    expr = link["expr"] is not None
    if not link["post"]:
        if expr:
            x = formula(link, x)
        x = clamp(x)
    result = map_range(2 * x - 1, link, first, index)
    if link["post"]:
        if expr:
            result = formula(link, result)
        result = clamp(result)
    return result


def kept(kind, x):
    """The normalized value a target of the kind reads back after it was set to x."""
    if kind == "int":  # 0..37, the nearest integer with halves to even
        return round(37 * x) / 37
    if kind == "choice":  # 7 items, index nearest to 7x - 1/2
        index = min(max(round(7 * x - 0.5), 0), 6)
        return index / 6
    if kind == "switch":
        return 1.0 if x >= 0.5 else 0.0
    return x


def main():
    data = json.load(sys.stdin)
    links = data["links"]
    for index, link in enumerate(links):
        print(repr(kept(link["kind"], map_value(data["x"], link, links[0], index))))


main()
