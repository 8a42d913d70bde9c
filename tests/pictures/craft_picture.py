#!/usr/bin/env python3
"""Makes a picture for the picture tests, most of 640 x 480 pixels hiding revealing details
where a metadata library may not look:

    craft_picture.py KIND OUTPUT

KIND names the hiding place or the damage (see the *_picture functions). The pixels come
from ImageMagick's convert and libvips' vips (or are random bytes); every block around
them is built here, byte by byte. The revealing details are the texts OWNER, SERIAL, PATH
and PLACE, and a GPS position that exiftool reads."""

import os
import struct
import subprocess
import sys
import tempfile
import zlib

OWNER = b"Ann Example"
SERIAL = b"SN12345"
PATH = b"/home/dora/Profiles/Ann Example.icc"
PLACE = b"Paris"
WIDTH, HEIGHT = 640, 480


# ---- TIFF structures (EXIF blocks and TIFF files) -------------------------------------

def ascii(text):
    return (2, len(text) + 1, text + b"\0")


def rationals(order, *pairs):
    return (5, len(pairs), b"".join(struct.pack(order + "II", n, d) for n, d in pairs))


def longs(order, *values):
    return (4, len(values), b"".join(struct.pack(order + "I", v) for v in values))


def shorts(order, *values):
    return (3, len(values), b"".join(struct.pack(order + "H", v) for v in values))


def tiff(order, directories, data=b"", data_at=None):
    """A TIFF structure of directories, each {tag: (type, count, bytes) or ("dir", n) or
    ("data", 0)}, the first pointed to by the header and chained by "next"; "data" is
    the offset of data, which follows the directories."""
    offsets, at = [], 8
    for directory in directories:
        offsets.append(at)
        at += 2 + 12 * len(directory["tags"]) + 4
        for value in directory["tags"].values():
            if value[0] not in ("dir", "data") and len(value[2]) > 4:
                at += len(value[2]) + len(value[2]) % 2
    data_offset = at
    out = (b"II*\0" if order == "<" else b"MM\0*") + struct.pack(order + "I", 8)
    for index, directory in enumerate(directories):
        tags = directory["tags"]
        table = struct.pack(order + "H", len(tags))
        extra = b""
        extra_at = offsets[index] + 2 + 12 * len(tags) + 4
        for tag in sorted(tags):
            value = tags[tag]
            if value[0] == "dir":
                value = longs(order, offsets[value[1]])
            elif value[0] == "data":
                value = longs(order, data_offset)
            kind, count, raw = value
            if len(raw) <= 4:
                table += struct.pack(order + "HHI", tag, kind, count) + raw.ljust(4, b"\0")
            else:
                table += struct.pack(order + "HHII", tag, kind, count, extra_at + len(extra))
                extra += raw + b"\0" * (len(raw) % 2)
        following = directory.get("next")
        table += struct.pack(order + "I", offsets[following] if following else 0)
        out += table + extra
    assert len(out) == data_offset
    return out + data


def revealing_exif(order="<"):
    """EXIF with the owner, a serial number, the camera and a GPS position."""
    return tiff(order, [
        {"tags": {0x010F: ascii(b"Quorvane"), 0x013B: ascii(OWNER),
                  0x8769: ("dir", 1), 0x8825: ("dir", 2)}},
        {"tags": {0xA430: ascii(OWNER), 0xA431: ascii(SERIAL),
                  0x9003: ascii(b"2026:07:14 10:30:00")}},
        {"tags": {0x0001: ascii(b"N"), 0x0002: rationals(order, (48, 1), (51, 1), (2998, 100)),
                  0x0003: ascii(b"E"), 0x0004: rationals(order, (2, 1), (17, 1), (4000, 100))}},
    ])


def clean_exif(order="<"):
    """EXIF with the date taken alone."""
    return tiff(order, [{"tags": {0x8769: ("dir", 1)}},
                        {"tags": {0x9003: ascii(b"2026:07:14 10:30:00")}}])


def xmp(revealing):
    attributes = ("exif:GPSLatitude='48,51.5N' exif:GPSLongitude='2,17.7E' "
                  "photoshop:City='Paris' photoshop:Credit='Ann Example'" if revealing
                  else "photoshop:DateCreated='2026-07-14T10:30:00'")
    return ("<?xpacket begin='\ufeff' id='W5M0MpCehiHzreSzNTczkc9d'?>"
            "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF "
            "xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
            "<rdf:Description rdf:about='' xmlns:exif='http://ns.adobe.com/exif/1.0/' "
            "xmlns:photoshop='http://ns.adobe.com/photoshop/1.0/' " + attributes +
            "/></rdf:RDF></x:xmpmeta><?xpacket end='w'?>").encode()


TEXT = b" " + OWNER + b" " + SERIAL + b" " + PATH + b" " + PLACE


# ---- pixels ---------------------------------------------------------------------------

def run(*command):
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL)


def made(folder, name, *convert, size=(WIDTH, HEIGHT)):
    path = os.path.join(folder, name)
    run("convert", "-size", "%dx%d" % size, "xc:gray", "-channel", "RGB", "+noise", "Random",
        "-depth", "8", "-type", "TrueColor", *convert,
        ("PNG24:" if name.endswith(".png") else "") + path)
    with open(path, "rb") as f:
        return f.read()


# ---- JPEG -----------------------------------------------------------------------------

def segment(marker, payload):
    return bytes([0xFF, marker]) + struct.pack(">H", len(payload) + 2) + payload


def exif_segment(block, name=b"Exif\0\0"):
    return segment(0xE1, name + block)


def xmp_segment(packet):
    return segment(0xE1, b"http://ns.adobe.com/xap/1.0/\0" + packet)


def after_jfif(jpeg):
    """Where the blocks after the start and its JFIF block begin."""
    assert jpeg[:4] == b"\xFF\xD8\xFF\xE0"
    return 4 + struct.unpack(">H", jpeg[4:6])[0]


def insert(jpeg, at, blocks):
    return jpeg[:at] + blocks + jpeg[at:]


def before_end(jpeg, blocks):
    assert jpeg.endswith(b"\xFF\xD9")
    return jpeg[:-2] + blocks + jpeg[-2:]


def jpeg_picture(kind, folder):
    if kind == "jpeg-between-scans":
        jpeg = made(folder, "p.jpg", "-interlace", "Plane", "-quality", "90")
        second = jpeg.index(b"\xFF\xDA", jpeg.index(b"\xFF\xDA") + 2)
        return insert(jpeg, second, exif_segment(revealing_exif()))
    jpeg = made(folder, "b.jpg", "-quality", "90")
    start = after_jfif(jpeg)
    if kind == "jpeg-second-exif":
        return insert(jpeg, start, exif_segment(clean_exif()) + exif_segment(revealing_exif(">")))
    if kind == "jpeg-second-xmp":
        return insert(jpeg, start, xmp_segment(xmp(False)) + xmp_segment(xmp(True)))
    if kind == "jpeg-exif-after-scan":
        return before_end(jpeg, exif_segment(revealing_exif()))
    if kind == "jpeg-exif-name-then-other-bytes":
        return insert(jpeg, start, exif_segment(revealing_exif(), b"Exif\0\x01"))
    if kind == "jpeg-jfxx-thumbnail":
        thumbnail = made(folder, "t.jpg", "-resize", "16x12", "-quality", "50")
        thumbnail = insert(thumbnail, after_jfif(thumbnail), exif_segment(revealing_exif()))
        return insert(jpeg, start, segment(0xE0, b"JFXX\0\x10" + thumbnail))
    if kind == "jpeg-fill-byte":
        return jpeg[:2] + b"\xFF" + exif_segment(revealing_exif()) + jpeg[2:]
    if kind == "jpeg-exif-slack":
        return insert(jpeg, start, exif_segment(clean_exif() + b"\0" * 8 + TEXT))
    if kind == "jpeg-text-after-jfif":
        length = struct.unpack(">H", jpeg[4:6])[0]
        return segment(0xE0, jpeg[6:4 + length] + TEXT).join([jpeg[:2], jpeg[4 + length:]])
    if kind == "jpeg-text-after-adobe":
        return insert(jpeg, start, segment(0xEE, b"Adobe\0\x64\0\0\0\0\x01" + TEXT))
    if kind == "jpeg-dnl":
        return before_end(jpeg, segment(0xDC, struct.pack(">H", HEIGHT) + TEXT))
    if kind == "jpeg-jpg0":
        return insert(jpeg, start, segment(0xF0, TEXT))
    if kind == "jpeg-trailer":
        return jpeg + TEXT
    if kind == "jpeg-progressive-huge-frame":
        # 24000 x 24000 pixels in a frame of several scans: 1.15 GB of coefficients, over
        # enough coded bytes for it.
        jpeg = made(folder, "g.jpg", "-type", "Grayscale", "-interlace", "Plane",
                    "-quality", "95", size=(3000, 2000))
        frame = jpeg.index(b"\xFF\xC2")
        return jpeg[:frame + 5] + struct.pack(">HH", 24000, 24000) + jpeg[frame + 9:]
    if kind == "jpeg-cut-after-ff":
        # Cut short inside its scan, right after a 0xFF of the coded pixels.
        scan = jpeg.index(b"\xFF\xDA")
        return jpeg[:jpeg.index(b"\xFF\x00", scan + 20) + 1]
    if kind == "jpeg-huge-frame":
        # A frame of 65500 x 65500 pixels over the coded pixels of 640 x 480.
        frame = jpeg.index(b"\xFF\xC0")
        return jpeg[:frame + 5] + struct.pack(">HH", 65500, 65500) + jpeg[frame + 9:]
    raise ValueError(kind)


# ---- PNG ------------------------------------------------------------------------------

def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def chunks(png):
    at, found = 8, []
    while at < len(png):
        length = struct.unpack(">I", png[at:at + 4])[0]
        found.append((png[at + 4:at + 8], png[at + 8:at + 8 + length]))
        at += 12 + length
    return found


def png_of(parts):
    return b"\x89PNG\r\n\x1a\n" + b"".join(chunk(kind, data) for kind, data in parts)


def raw_profile(name, payload):
    text = payload.hex()
    lines = "\n".join(text[i:i + 72] for i in range(0, len(text), 72))
    return f"\n{name}\n{len(payload):8d}\n{lines}\n".encode()


def png_picture(kind, folder):
    if kind == "png-profile-name":
        made(folder, "plain.png", "-strip")
        profiled = os.path.join(folder, "profiled.png")
        run("vips", "icc_transform", os.path.join(folder, "plain.png"), profiled, "srgb",
            "--input-profile", "srgb")
        with open(profiled, "rb") as f:
            parts = chunks(f.read())
        data = dict(parts)[b"iCCP"]
        renamed = PATH[:79] + data[data.index(b"\0"):]
        return png_of([(k, renamed if k == b"iCCP" else d) for k, d in parts])
    parts = chunks(made(folder, "b.png", "-strip"))
    header, rest = parts[:1], parts[1:]
    xmp_keyword = b"XML:com.adobe.xmp\0\0\0\0\0"
    if kind == "png-raw-profile":
        return png_of(header + [
            (b"eXIf", clean_exif()),
            (b"tEXt", b"Raw profile type exif\0" +
             raw_profile("exif", b"Exif\0\0" + revealing_exif()))] + rest)
    if kind == "png-second-xmp":
        return png_of(header + [(b"iTXt", xmp_keyword + xmp(False)),
                                (b"iTXt", xmp_keyword + xmp(True))] + rest)
    if kind == "png-gamma-slack":
        return png_of(header + [(b"gAMA", struct.pack(">I", 45455) + TEXT)] + rest)
    if kind == "png-trailer":
        return png_of(parts) + TEXT
    if kind == "png-cut-short":
        png = png_of(parts)
        return png[:len(png) * 6 // 10]
    raise ValueError(kind)


# ---- TIFF, BMP ------------------------------------------------------------------------

def pixels():
    return os.urandom(WIDTH * HEIGHT * 3)


def tiff_page(order, strip_offset_tag, extra=None):
    tags = {256: longs(order, WIDTH), 257: longs(order, HEIGHT), 258: shorts(order, 8, 8, 8),
            259: shorts(order, 1), 262: shorts(order, 2), 273: strip_offset_tag,
            277: shorts(order, 3), 278: longs(order, HEIGHT),
            279: longs(order, WIDTH * HEIGHT * 3), 284: shorts(order, 1)}
    tags.update(extra or {})
    return {"tags": tags}


def tiff_picture(kind):
    order = ">"
    if kind == "tiff-later-page":
        # Six pages, the pixels of each right after those of the one before; the last
        # ones give away the owner, a place and a position.
        pages = [tiff_page(order, longs(order, 0)) for _ in range(6)]
        for page in pages[4:]:
            page["tags"].update({0x010E: ascii(PLACE + TEXT), 0x013B: ascii(OWNER),
                                 0x8825: ("dir", len(pages))})
        for index in range(len(pages) - 1):
            pages[index]["next"] = index + 1
        gps = {"tags": {0x0001: ascii(b"N"),
                        0x0002: rationals(order, (48, 1), (51, 1), (2998, 100))}}
        start = len(tiff(order, pages + [gps]))
        for index, page in enumerate(pages):
            page["tags"][273] = longs(order, start + index * WIDTH * HEIGHT * 3)
        return tiff(order, pages + [gps], b"".join(pixels() for _ in pages))
    if kind == "tiff-trailer":
        return tiff(order, [tiff_page(order, ("data", 0))], pixels()) + TEXT
    raise ValueError(kind)


def bmp_picture(kind):
    rows = pixels()
    if kind == "bmp-linked-profile":
        # A version 5 header whose colour profile is a file named by its path.
        profile = PATH + b"\0"
        header = struct.pack("<IiiHHIIiiII", 124, WIDTH, HEIGHT, 1, 24, 0, len(rows),
                             2835, 2835, 0, 0)
        header += b"\0" * 16 + b"KNIL" + b"\0" * 36 + b"\0" * 12  # masks, type, ends, gamma
        header += struct.pack("<IIII", 4, 124 + len(rows), len(profile), 0)
        assert len(header) == 124
        body = header + rows + profile
        return b"BM" + struct.pack("<IHHI", 14 + len(body), 0, 0, 14 + 124) + body
    if kind == "bmp-trailer":
        header = struct.pack("<IiiHHIIiiII", 40, WIDTH, HEIGHT, 1, 24, 0, len(rows),
                             2835, 2835, 0, 0)
        body = header + rows
        return b"BM" + struct.pack("<IHHI", 14 + len(body), 0, 0, 54) + body + TEXT
    raise ValueError(kind)


# ---- WebP -----------------------------------------------------------------------------

def riff_chunk(kind, data):
    return kind + struct.pack("<I", len(data)) + data + b"\0" * (len(data) % 2)


def webp_picture(kind, folder):
    made(folder, "b.png", "-strip")
    still = os.path.join(folder, "b.webp")
    run("vips", "copy", os.path.join(folder, "b.png"), still)
    with open(still, "rb") as f:
        webp = f.read()
    at = 12
    while webp[at:at + 4] != b"VP8 ":
        at += 8 + struct.unpack("<I", webp[at + 4:at + 8])[0]
    pixels_chunk = webp[at:at + 8 + struct.unpack("<I", webp[at + 4:at + 8])[0]]
    if kind == "webp-padding":
        # An extended header longer than its fields.
        size = struct.pack("<I", WIDTH - 1)[:3] + struct.pack("<I", HEIGHT - 1)[:3]
        body = (b"WEBP" + riff_chunk(b"VP8X", b"\0\0\0\0" + size + OWNER + b" " + SERIAL) +
                pixels_chunk)
        return b"RIFF" + struct.pack("<I", len(body)) + body
    if kind == "webp-frame-chunk":
        size = struct.pack("<I", WIDTH - 1)[:3] + struct.pack("<I", HEIGHT - 1)[:3]
        frame = b"\0" * 6 + size + struct.pack("<I", 100)[:3] + b"\0"
        frames = b"".join(riff_chunk(b"ANMF", frame + pixels_chunk + riff_chunk(b"XTRA", TEXT))
                          for _ in range(2))
        body = (b"WEBP" + riff_chunk(b"VP8X", b"\x02\0\0\0" + size) +
                riff_chunk(b"ANIM", b"\0\0\0\0\0\0") + frames)
        return b"RIFF" + struct.pack("<I", len(body)) + body
    if kind == "webp-cut-short":
        simple = b"WEBP" + pixels_chunk
        webp = b"RIFF" + struct.pack("<I", len(simple)) + simple
        return webp[:len(webp) * 6 // 10]
    raise ValueError(kind)


def picture(kind, folder):
    family = kind.split("-")[0]
    if family == "jpeg":
        return jpeg_picture(kind, folder)
    if family == "png":
        return png_picture(kind, folder)
    if family == "tiff":
        return tiff_picture(kind)
    if family == "bmp":
        return bmp_picture(kind)
    return webp_picture(kind, folder)


def main():
    kind, output = sys.argv[1:3]
    with tempfile.TemporaryDirectory() as folder:
        data = picture(kind, folder)
    with open(output, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main()
