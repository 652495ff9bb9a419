# usage: xml_child_texts.py FILE
# The text of each child of the root element as Python's ElementTree reads it, as UTF-8 in
# hexadecimal, one line a child.
import sys, xml.etree.ElementTree as ET
for c in ET.parse(sys.argv[1]).getroot():
    print((c.text or "").encode("utf-8").hex())
