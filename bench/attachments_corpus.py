#!/usr/bin/python3
"""Writes a deterministic corpus of about 300 MB of what people attach to e-mail: photos as
real JPEG files, PDFs with compressed text streams and embedded photos, zip-based office
documents (.docx, .xlsx, .odt), screenshots as PNG, CSV exports and plain text. Pictures are
made from layered, smoothed noise with shapes and gradients (landscapes, documents, screens),
not from noise alone, so they compress as real ones do. Same seed, same bytes with the same
Debian packages (Python, Pillow, libjpeg-turbo, zlib).

    attachments_corpus.py FOLDER
"""
import io
import itertools
import random
import sys
import zipfile
import zlib
from pathlib import Path

from PIL import Image, ImageDraw, ImageFilter

ONSETS = ["b", "c", "d", "f", "g", "h", "k", "l", "m", "n", "p", "r", "s", "t", "v", "w",
          "st", "tr", "pl", "br", "th", "sh", "ch", "gr", "fl"]
VOWELS = ["a", "e", "i", "o", "u", "ea", "ou", "ai", "y"]
CODAS = ["", "", "", "n", "r", "s", "t", "l", "nd", "ng", "st", "m"]


class Words:
    """Made-up words drawn with Zipf's law, short ones most often."""

    def __init__(self, rnd, count):
        words = set()
        while len(words) < count:
            syllables = 1 + int(4 * rnd.random() ** 3)
            words.add("".join(rnd.choice(ONSETS) + rnd.choice(VOWELS) + rnd.choice(CODAS)
                              for _ in range(syllables)))
        self.words = sorted(words, key=lambda w: (len(w), w))
        self.cumulative = list(itertools.accumulate(1.0 / (i + 1) for i in range(count)))
        self.rnd = rnd

    def draw(self, n):
        return self.rnd.choices(self.words, cum_weights=self.cumulative, k=n)

    def sentence(self):
        words = self.draw(6 + self.rnd.randrange(14))
        return (" ".join(words)).capitalize() + "."

    def prose(self, size):
        parts, length = [], 0
        while length < size:
            paragraph = " ".join(self.sentence() for _ in range(2 + self.rnd.randrange(6)))
            parts.append(paragraph)
            length += len(paragraph) + 2
        return parts


def smooth_noise(rnd, size, cells):
    """Grey picture of noise drawn on a coarse grid and smoothly enlarged."""
    w, h = cells
    return Image.frombytes("L", cells, rnd.randbytes(w * h)).resize(size, Image.BICUBIC)


def landscape(rnd, size):
    """A photo-like scene: sky gradient, hills and a sun over textured noise, fine grain."""
    w, h = size
    small = (w // 4, h // 4)
    texture = smooth_noise(rnd, small, (8, 6))
    for cells in ((32, 24), (128, 96), (w // 8, h // 8)):
        texture = Image.blend(texture, smooth_noise(rnd, small, cells), 0.45)
    sky = Image.linear_gradient("L").resize(small).point(lambda v: 90 + v // 2)
    shade = Image.blend(sky, texture, 0.35)
    tint = [rnd.randrange(60, 200) for _ in range(3)]
    picture = Image.merge("RGB", [shade.point(lambda v, t=t: v * t // 160) for t in tint])
    draw = ImageDraw.Draw(picture)
    sw, sh = small
    draw.ellipse([sw * 0.7, sh * 0.1, sw * 0.8, sh * 0.1 + sw * 0.1], fill=(250, 230, 170))
    for layer in range(3):
        base = sh * (0.45 + 0.15 * layer)
        points = [(0, sh)] + [(x, base + rnd.uniform(-0.12, 0.12) * sh)
                              for x in range(0, sw + sw // 8, sw // 8)] + [(sw, sh)]
        draw.polygon(points, fill=tuple(rnd.randrange(20, 140) for _ in range(3)))
    picture = Image.blend(picture, Image.merge("RGB", [texture] * 3), 0.25).resize(size,
                                                                                   Image.BICUBIC)
    grain = Image.frombytes("RGB", size, rnd.randbytes(w * h * 3)).filter(ImageFilter.SMOOTH)
    return Image.blend(picture, grain, 0.10)


def screenshot(rnd, words, size):
    """A window with a title bar, a side panel, lines of text and a picture: flat colours,
    sharp edges and one photo-like area."""
    w, h = size
    picture = Image.new("RGB", size, (236, 236, 236))
    draw = ImageDraw.Draw(picture)
    draw.rectangle([0, 0, w, 28], fill=(52, 101, 164))
    draw.rectangle([0, 28, w // 4, h], fill=(250, 250, 250))
    y = 40
    while y < h - 20:
        x = 10 if rnd.random() < 0.3 else w // 4 + 16
        draw.text((x, y), " ".join(words.draw(4 + rnd.randrange(10))), fill=(30, 30, 30))
        y += 16 + rnd.randrange(3) * 4
    picture.paste(landscape(rnd, (w // 3, h // 3)), (w // 2, h // 3))
    return picture


def scanned_page(rnd, words):
    """A page of text as a scanner gives it: off-white paper, grey print, a little noise."""
    size = (1654, 2339)
    page = Image.new("L", size, 238)
    draw = ImageDraw.Draw(page)
    for y in range(160, 2180, 34):
        draw.text((150, y), " ".join(words.draw(14 + rnd.randrange(6))), fill=40)
    page = page.resize((size[0] // 2, size[1] // 2)).resize(size, Image.BILINEAR)
    grain = Image.frombytes("L", size, rnd.randbytes(size[0] * size[1]))
    return Image.blend(page, grain, 0.06).convert("RGB")


def jpeg(picture, quality):
    out = io.BytesIO()
    picture.save(out, "JPEG", quality=quality, optimize=False)
    return out.getvalue()


def png(picture):
    out = io.BytesIO()
    picture.save(out, "PNG")
    return out.getvalue()


def photo_size(rnd):
    return rnd.choice([(4000, 3000), (4032, 3024), (3264, 2448), (4000, 2250)])


def pdf(rnd, words, pages, photos, scans=False):
    """A PDF of text pages (Flate-compressed content streams) and pages with a picture each:
    a photo, or a scanned page filling the page."""
    objects = []

    def add(body):
        objects.append(body)
        return len(objects)

    font = add(b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>")
    page_ids = []
    pages_id = len(objects) + 2 * (pages + photos) + 1 + 2 * photos
    for index in range(pages + photos):
        resources = f"/Font << /F1 {font} 0 R >>"
        if index >= pages:
            picture = scanned_page(rnd, words) if scans else landscape(rnd, (1600, 1200))
            data = jpeg(picture, 75 if scans else 80)
            image = add(b"<< /Type /XObject /Subtype /Image /Width %d /Height %d "
                        b"/ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode "
                        b"/Length %d >>\nstream\n" % (*picture.size, len(data)) + data +
                        b"\nendstream")
            resources += f" /XObject << /Im1 {image} 0 R >>"
            text = ("q 612 0 0 792 0 0 cm" if scans else "q 480 0 0 360 66 400 cm") + \
                " /Im1 Do Q\n"
        else:
            lines = [" ".join(words.draw(9 + rnd.randrange(5))) for _ in range(52)]
            text = "BT /F1 10 Tf 13 TL 60 760 Td\n" + "".join(
                "(" + line + ") Tj T*\n" for line in lines) + "ET\n"
        stream = zlib.compress(text.encode(), 6)
        content = add(b"<< /Length %d /Filter /FlateDecode >>\nstream\n" % len(stream) +
                      stream + b"\nendstream")
        page_ids.append(add(f"<< /Type /Page /Parent {pages_id} 0 R /MediaBox [0 0 612 792] "
                            f"/Resources << {resources} >> /Contents {content} 0 R >>".encode()))
    kids = " ".join(f"{i} 0 R" for i in page_ids)
    while len(objects) < pages_id - 1:
        add(b"null")
    add(f"<< /Type /Pages /Kids [{kids}] /Count {len(page_ids)} >>".encode())
    catalog = add(f"<< /Type /Catalog /Pages {pages_id} 0 R >>".encode())
    out = bytearray(b"%PDF-1.5\n%\xe2\xe3\xcf\xd3\n")
    offsets = []
    for number, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % number + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    out += b"".join(b"%010d 00000 n \n" % offset for offset in offsets)
    out += b"trailer\n<< /Size %d /Root %d 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (
        len(objects) + 1, catalog, xref)
    return bytes(out)


def office(entries):
    """A zip-based document; the first entry is stored (an .odt's mimetype must be)."""
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w") as archive:
        for index, (name, data) in enumerate(entries):
            info = zipfile.ZipInfo(name, date_time=(2024, 5, 17, 9, 30, 0))
            media = name.endswith((".jpeg", ".png"))
            info.compress_type = (zipfile.ZIP_STORED if index == 0 and name == "mimetype"
                                  else zipfile.ZIP_STORED if media else zipfile.ZIP_DEFLATED)
            archive.writestr(info, data)
    return out.getvalue()


def docx(rnd, words, images):
    paragraphs = "".join(f"<w:p><w:r><w:t>{p}</w:t></w:r></w:p>" for p in words.prose(
        40000 + rnd.randrange(200000)))
    document = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<w:document xmlns:w='
                '"http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>'
                + paragraphs + "</w:body></w:document>")
    entries = [("[Content_Types].xml", '<?xml version="1.0"?><Types xmlns="http://schemas.'
                'openxmlformats.org/package/2006/content-types"/>'),
               ("word/document.xml", document)]
    for i in range(images):
        entries.append((f"word/media/image{i + 1}.jpeg", jpeg(landscape(rnd, (1600, 1200)), 85)))
    return office(entries)


def xlsx(rnd, words, rows):
    cells = []
    for r in range(1, rows + 1):
        row = "".join(f'<c r="{col}{r}"><v>{rnd.randrange(100000) / 100}</v></c>' for col in "BCDEF")
        cells.append(f'<row r="{r}"><c r="A{r}" t="inlineStr"><is><t>{words.draw(1)[0]}</t></is>'
                     f"</c>{row}</row>")
    sheet = ('<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns="http://schemas.'
             'openxmlformats.org/spreadsheetml/2006/main"><sheetData>' + "".join(cells) +
             "</sheetData></worksheet>")
    return office([("[Content_Types].xml", "<Types/>"), ("xl/worksheets/sheet1.xml", sheet)])


def odt(rnd, words):
    text = "".join(f"<text:p>{p}</text:p>" for p in words.prose(30000 + rnd.randrange(150000)))
    content = ('<?xml version="1.0" encoding="UTF-8"?><office:document-content><office:body>'
               "<office:text>" + text + "</office:text></office:body></office:document-content>")
    return office([("mimetype", "application/vnd.oasis.opendocument.text"),
                   ("content.xml", content), ("Pictures/photo.png", png(screenshot(
                       rnd, words, (1280, 800))))])


def csv(rnd, words, rows):
    lines = ["date,customer,item,quantity,price,total"]
    for _ in range(rows):
        quantity, price = 1 + rnd.randrange(40), rnd.randrange(100, 99999) / 100
        lines.append(f"2024-{1 + rnd.randrange(12):02d}-{1 + rnd.randrange(28):02d},"
                     f"{' '.join(words.draw(2)).title()},{words.draw(1)[0]},{quantity},"
                     f"{price:.2f},{quantity * price:.2f}")
    return "\n".join(lines) + "\n"


def main():
    root = Path(sys.argv[1])
    rnd = random.Random(20261213)
    words = Words(rnd, 20000)

    def save(name, data):
        path = root / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(data.encode() if isinstance(data, str) else data)

    for i in range(100):
        save(f"photos/IMG_{2040 + i}.jpg", jpeg(landscape(rnd, photo_size(rnd)),
                                                 rnd.choice([90, 92, 95])))
    for i in range(12):
        save(f"screenshots/Screenshot {i + 1}.png", png(screenshot(rnd, words, (1920, 1080))))
    for i in range(24):
        save(f"pdf/report-{i + 1}.pdf", pdf(rnd, words, 2 + rnd.randrange(60),
                                             rnd.randrange(10)))
    for i in range(6):
        save(f"pdf/scan-{i + 1}.pdf", pdf(rnd, words, 0, 3 + rnd.randrange(8), scans=True))
    for i in range(16):
        save(f"documents/letter {i + 1}.docx", docx(rnd, words, rnd.randrange(7)))
    for i in range(10):
        save(f"documents/accounts {i + 1}.xlsx", xlsx(rnd, words, 2000 + rnd.randrange(40000)))
    for i in range(10):
        save(f"documents/minutes {i + 1}.odt", odt(rnd, words))
    for i in range(6):
        save(f"data/export-{i + 1}.csv", csv(rnd, words, 20000 + rnd.randrange(80000)))
    for i in range(10):
        save(f"notes/note {i + 1}.txt", "\n\n".join(words.prose(5000 + rnd.randrange(400000))))

if __name__ == "__main__":
    main()
