#!/usr/bin/env python3
"""Writes seed inputs for the reader worker fuzz target into the given folder: request streams that
open a small PDF (with text, with a picture, with a form) and ask for its text and its pages."""
import os
import struct
import sys


def pdf(objects):
    out = b"%PDF-1.7\n"
    offsets = []
    for number, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n%s\nendobj\n" % (number, body)
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    out += b"".join(b"%010d 00000 n \n" % offset for offset in offsets)
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    return out


def stream(dictionary, data):
    return b"<< %s /Length %d >>\nstream\n%s\nendstream" % (dictionary, len(data), data)


def page(resources, content, *more):
    return pdf([b"<< /Type /Catalog /Pages 2 0 R >>",
                b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 300] /Resources << %s >> "
                b"/Contents 4 0 R >>" % resources,
                stream(b"", content), *more])


def frame(message):
    return struct.pack("<I", len(message)) + message


def requests(document):
    return b"".join([
        frame(b"\x01" + struct.pack("<I", 5) + document),
        frame(b"\x02" + struct.pack("<II", 1, 0)),
        frame(b"\x03" + struct.pack("<IIII", 1, 0, 20, 30)),
        frame(b"\x04" + struct.pack("<IIII", 1, 0, 10, 15)),
        frame(b"\x05" + struct.pack("<I", 1)),
    ])


seeds = {
    "text": page(b"/Font << /T 5 0 R >>", b"BT /T 12 Tf 20 260 Td (Corner Bakery) Tj 0 -20 Td (Total 12.50) Tj ET",
                 b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"),
    "picture": page(b"/XObject << /I 5 0 R >>", b"q 100 0 0 100 50 100 cm /I Do Q",
                    stream(b"/Type /XObject /Subtype /Image /Width 4 /Height 4 /ColorSpace /DeviceGray "
                           b"/BitsPerComponent 8", bytes(range(0, 256, 16)))),
    "form": page(b"/XObject << /F 5 0 R >>", b"/F Do /F Do",
                 stream(b"/Type /XObject /Subtype /Form /BBox [0 0 200 300]", b"0 0 50 50 re f")),
}

os.makedirs(sys.argv[1], exist_ok=True)
for name, document in seeds.items():
    with open(os.path.join(sys.argv[1], name), "wb") as out:
        out.write(requests(document))
