# usage: xml_dump.py FILE
# The tree of an XML file as Python's ElementTree reads it, in the tests' dump form: "E depth
# name" per element, "A name value" per attribute and "T text" with the element's text runs
# joined by single spaces, values and texts as UTF-8 in hexadecimal.
import sys, xml.etree.ElementTree as ET
def dump(e, d):
    sys.stdout.write("E %d %s\n" % (d, e.tag))
    for k, v in e.attrib.items():
        sys.stdout.write("A %s %s\n" % (k, v.encode("utf-8").hex()))
    parts = [e.text or ""] + [c.tail or "" for c in e]
    words = " ".join(p for p in " ".join(parts).replace("\n", " ").replace("\t", " ").split(" ") if p)
    sys.stdout.write("T %s\n" % words.encode("utf-8").hex())
    for c in e:
        dump(c, d + 1)
dump(ET.parse(sys.argv[1]).getroot(), 0)
