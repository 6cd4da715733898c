#!/usr/bin/env python3
"""Writes the image decoding fuzz seeds: small pictures in the shapes the service sends (16:9
thumbnails as baseline 4:2:0 and progressive JPEG and as lossy WebP, square avatars as JPEG, PNG
with alpha and WebP with alpha), made with the system's own encoders. Run from this folder."""
import ctypes
import struct
import zlib


def pixels(width, height, alpha):
    out = bytearray()
    for y in range(height):
        for x in range(width):
            out += bytes((x * 255 // width, y * 255 // height, (x + y) * 7 % 256))
            if alpha:
                # A round avatar: transparent corners.
                dx, dy = x - width / 2, y - height / 2
                out.append(255 if dx * dx + dy * dy < (width / 2) ** 2 else 0)
    return bytes(out)


def jpeg(width, height, subsampling, flags):
    tj = ctypes.CDLL("libturbojpeg.so.0")
    tj.tjInitCompress.restype = ctypes.c_void_p
    handle = ctypes.c_void_p(tj.tjInitCompress())
    out = ctypes.POINTER(ctypes.c_ubyte)()
    size = ctypes.c_ulong(0)
    source = pixels(width, height, False)
    TJPF_RGB = 0
    if tj.tjCompress2(handle, source, width, 0, height, TJPF_RGB, ctypes.byref(out), ctypes.byref(size),
                      subsampling, 80, flags) != 0:
        raise SystemExit("jpeg encode failed")
    data = ctypes.string_at(out, size.value)
    tj.tjFree(out)
    tj.tjDestroy(handle)
    return data


def webp(width, height, alpha, lossless):
    lib = ctypes.CDLL("libwebp.so.7")
    out = ctypes.POINTER(ctypes.c_ubyte)()
    source = pixels(width, height, alpha)
    stride = width * (4 if alpha else 3)
    if lossless:
        size = lib.WebPEncodeLosslessRGBA(source, width, height, stride, ctypes.byref(out))
    elif alpha:
        size = lib.WebPEncodeRGBA(source, width, height, stride, ctypes.c_float(75), ctypes.byref(out))
    else:
        size = lib.WebPEncodeRGB(source, width, height, stride, ctypes.c_float(75), ctypes.byref(out))
    if size == 0:
        raise SystemExit("webp encode failed")
    data = ctypes.string_at(out, size)
    lib.WebPFree(out)
    return data


def png(width, height, alpha):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    source = pixels(width, height, alpha)
    row = width * (4 if alpha else 3)
    raw = b"".join(b"\0" + source[y * row:(y + 1) * row] for y in range(height))
    header = struct.pack(">IIBBBBB", width, height, 8, 6 if alpha else 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


TJSAMP_420, TJSAMP_GRAY = 2, 3
TJFLAG_PROGRESSIVE = 16384
seeds = {
    "thumbnail-baseline-420.jpg": jpeg(32, 18, TJSAMP_420, 0),
    "thumbnail-progressive.jpg": jpeg(32, 18, TJSAMP_420, TJFLAG_PROGRESSIVE),
    "avatar-gray.jpg": jpeg(16, 16, TJSAMP_GRAY, 0),
    "avatar-alpha.png": png(16, 16, True),
    "banner-rgb.png": png(32, 6, False),
    "thumbnail-lossy.webp": webp(32, 18, False, False),
    "avatar-lossy-alpha.webp": webp(16, 16, True, False),
    "avatar-lossless.webp": webp(16, 16, True, True),
}
for name, data in seeds.items():
    with open("corpus/" + name, "wb") as out:
        out.write(data)
