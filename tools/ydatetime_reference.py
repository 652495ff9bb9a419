#!/usr/bin/python3
"""Reference day counts for YDateTime::ToMicroseconds, printed one date a line:
year month day hour minute second microseconds count, where count is the number of
microseconds since 0001-01-01 00:00 by Python's datetime (proleptic Gregorian).
Run by tests/core/ysystem_test.cpp with Debian's /usr/bin/python3."""
import calendar
import random
from datetime import datetime, timedelta

r = random.Random(1133)
dates = [(1, 1, 1, 0, 0, 0, 0), (9999, 12, 31, 23, 59, 59, 999999), (2000, 2, 29, 12, 0, 0, 1),
         (1900, 3, 1, 0, 0, 0, 0), (1600, 12, 31, 23, 59, 59, 0), (4, 2, 29, 0, 0, 0, 0)]
for _ in range(1000):
    y = r.randint(1, 9999)
    m = r.randint(1, 12)
    d = r.randint(1, calendar.monthrange(y, m)[1])
    dates.append((y, m, d, r.randint(0, 23), r.randint(0, 59), r.randint(0, 59),
                  r.randint(0, 999999)))
for t in dates:
    print(*t, (datetime(*t) - datetime(1, 1, 1)) // timedelta(microseconds=1))
