# Reads an SVG document with Python's XML parser and prints what a reader of it finds, one
# item a line: "size W H", then "text T" for every <text> element and "title T" for every
# <title> of a marker or symbol. Exits 1 with the parser's message when the document is not
# well-formed XML or not an SVG.
import sys
import xml.etree.ElementTree as ET

SVG = "{http://www.w3.org/2000/svg}"
try:
    root = ET.parse(sys.argv[1]).getroot()
except ET.ParseError as error:
    print("not XML:", error)
    sys.exit(1)
if root.tag != SVG + "svg":
    print("not an SVG root:", root.tag)
    sys.exit(1)
out = [f"size {root.get('width')} {root.get('height')}"]
for element in root.iter():
    if element.tag == SVG + "text":
        out.append("text " + (element.text or ""))
    elif element.tag == SVG + "title":
        out.append("title " + (element.text or ""))
sys.stdout.buffer.write(("\n".join(out) + "\n").encode("utf-8"))
