#!/usr/bin/env python3
"""svg_texts.py SVG: the picture's size and its text elements, as JSON.

Prints {"width", "height", "texts": [{"x", "y", "anchor", "size", "bold",
"class", "text"}]}, where "text" is what the element draws (a <title> child,
which a browser shows on hover, left out) and "size" its font size, its own
or the picture's. Parsed with the standard library alone."""
import json
import sys
import xml.etree.ElementTree as ElementTree

SVG = '{http://www.w3.org/2000/svg}'


def drawn(element):
    text = element.text or ''
    for child in element:
        if child.tag != SVG + 'title':
            text += ''.join(child.itertext())
        text += child.tail or ''
    return text


def main(path):
    root = ElementTree.parse(path).getroot()
    size = float(root.get('font-size', '16'))
    texts = []
    for element in root.iter(SVG + 'text'):
        texts.append({
            'x': float(element.get('x')),
            'y': float(element.get('y')),
            'anchor': element.get('text-anchor', 'start'),
            'size': float(element.get('font-size', size)),
            'bold': element.get('font-weight') == 'bold',
            'class': element.get('class', ''),
            'text': drawn(element),
        })
    json.dump({'width': float(root.get('width')), 'height': float(root.get('height')), 'texts': texts},
              sys.stdout)


if __name__ == '__main__':
    main(sys.argv[1])
