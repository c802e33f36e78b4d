#!/usr/bin/python3
"""png_rgb.py: decodes a PNG (indexed of 1, 2, 4 or 8 bits, or 8-bit RGB, not
interlaced) and writes its pixels as RGB triples, rows from the top, to standard
output: an independent look at the PNGs the programs write.
    png_rgb.py FILE.png > FILE.rgb"""
import struct
import sys
import zlib


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def main(path):
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        sys.exit("png_rgb: not a PNG: " + path)
    pos, idat, palette = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, color, _, _, interlace = struct.unpack(">IIBBBBB", body)
        elif kind == b"PLTE":
            palette = [body[i:i + 3] for i in range(0, len(body), 3)]
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    if interlace or not ((color == 3 and depth in (1, 2, 4, 8)) or (color == 2 and depth == 8)):
        sys.exit("png_rgb: a kind of PNG this reader does not take")
    raw = zlib.decompress(idat)
    bits = depth * (3 if color == 2 else 1)
    stride, unit = (width * bits + 7) // 8, max(1, bits // 8)
    out, prior = bytearray(), bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, row = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            a = row[i - unit] if i >= unit else 0
            b, c = prior[i], prior[i - unit] if i >= unit else 0
            row[i] = (row[i] + (0, a, b, (a + b) // 2, paeth(a, b, c))[kind]) & 255
        prior = row
        if color == 2:
            out += row[:3 * width]
            continue
        per_byte = 8 // depth
        for x in range(width):
            byte = row[x // per_byte]
            index = (byte >> (8 - depth * (x % per_byte + 1))) & ((1 << depth) - 1)
            out += palette[index]
    sys.stdout.buffer.write(out)


main(sys.argv[1])
