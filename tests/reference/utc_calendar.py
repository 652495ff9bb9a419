# usage: utc_calendar.py SECONDS...
# The UTC calendar fields (year month day hour minute second) of seconds since 1970.
import sys, datetime
for s in sys.argv[1:]:
    d = datetime.datetime.fromtimestamp(int(s), datetime.timezone.utc)
    print(d.year, d.month, d.day, d.hour, d.minute, d.second)
