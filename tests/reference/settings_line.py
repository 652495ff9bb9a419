"""usage: settings_line.py FILE

A settings file decoded on its own: the file is "$", then base64 with "+" and "-" as the
alphabet's last two characters, then CR LF, and the base64 holds zlib data. The decompressed
bytes go to standard output in hexadecimal; a file of any other shape fails.
"""
import base64
import sys
import zlib

data = open(sys.argv[1], "rb").read()
if not data.startswith(b"$") or not data.endswith(b"\r\n"):
    sys.exit("not one '$' line ending in CR LF")
text = data[1:-2]
if b"\r" in text or b"\n" in text:
    sys.exit("more than one line")
print(zlib.decompress(base64.b64decode(text, altchars=b"+-", validate=True)).hex())
