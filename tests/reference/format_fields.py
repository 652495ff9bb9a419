# usage: format_fields.py < CASES
# Each input line holds a Python format string, "d" or "i" and a number, separated by tabs;
# prints the number formatted by str.format, one line a case.
import sys
for line in sys.stdin.read().splitlines():
    fmt, kind, value = line.split('\t')
    v = float(value) if kind == 'd' else int(value)
    print(fmt.format(v))
