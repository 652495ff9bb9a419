# usage: xml_binary_forms.py HEXBYTES
# The stored forms of a plain binary tree: zlib at level 6 in hexadecimal, and as text ("$"
# and base64 with the alphabet's last two characters "+" and "-") the zlib form and the
# plain one.
import sys, zlib, base64
d = bytes.fromhex(sys.argv[1])
z = zlib.compress(d, 6)
print(z.hex())
print('$' + base64.b64encode(z, altchars=b'+-').decode())
print('$' + base64.b64encode(d, altchars=b'+-').decode())
