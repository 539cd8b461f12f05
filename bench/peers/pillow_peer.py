#!/usr/bin/python3
"""pillow_peer: the wallpaper as a Pillow script would compose it.

Pillow opens and converts the background, ImageDraw draws the texts at their baselines, Pillow
encodes into memory, and the bytes are written atomically as the program does.

    pillow_peer.py BACKGROUND.png OUT.(png|jpg|bmp) BOLD_FONT[:INDEX] REGULAR_FONT[:INDEX] [REPEAT]

No build: run with Debian's Python (/usr/bin/python3), which has python3-pil.
"""
import io
import os
import sys
import time

from PIL import Image, ImageDraw, ImageFont

BOLD, REGULAR = 0, 1
TEXTS = [
    (BOLD, 30, 1140, 145, "Murello 家悦 S7 Pro"),
    (BOLD, 40, 1150, 725, "价格"),
    (BOLD, 40, 1270, 725, "5999元"),
    (REGULAR, 30, 1330, 205, "英特尔 酷睿 i7-14700 二十核"),
    (REGULAR, 30, 1330, 288, "27英寸 2K 高清护眼屏"),
    (REGULAR, 30, 1330, 371, "RTX 4060 8GB 独立显卡"),
    (REGULAR, 30, 1330, 454, "1TB PCIe 固态硬盘"),
    (REGULAR, 30, 1330, 537, "32GB DDR5 5600MHz"),
    (REGULAR, 30, 1330, 620, "Windows 11 家庭中文版"),
]

SAVE_OPTIONS = {
    ".png": ("PNG", {"compress_level": 1}),
    ".jpg": ("JPEG", {"quality": 75, "subsampling": 2}),  # 2 is 4:2:0
    ".bmp": ("BMP", {}),
}


def split_font(argument):
    """"file.ttc:2" names face 2 of a collection; a plain path means face 0."""
    path, colon, index = argument.rpartition(":")
    if colon and index.isdigit():
        return path, int(index)
    return argument, 0


def write_atomically(target, data):
    """Beside the target, flushed, renamed over it, and the folder flushed."""
    folder = os.path.dirname(os.path.abspath(target))
    tmp = f"{target}.{os.getpid()}.tmp"
    fd = os.open(tmp, os.O_WRONLY | os.O_CREAT | os.O_TRUNC | os.O_CLOEXEC, 0o666)
    try:
        view = memoryview(data)
        while view:
            view = view[os.write(fd, view):]
        os.fsync(fd)
    except BaseException:
        os.close(fd)
        os.unlink(tmp)
        raise
    os.close(fd)
    try:
        os.replace(tmp, target)
    except BaseException:
        os.unlink(tmp)
        raise
    dir_fd = os.open(folder, os.O_RDONLY | os.O_DIRECTORY | os.O_CLOEXEC)
    try:
        os.fsync(dir_fd)
    finally:
        os.close(dir_fd)


def job(background, target, kind, options, prepared):
    with Image.open(background) as opened:
        image = opened.convert("RGB")
    draw = ImageDraw.Draw(image)
    for font, text, baseline in prepared:
        draw.text(baseline, text, font=font, fill=(255, 255, 255), anchor="ls")
    out = io.BytesIO()
    image.save(out, kind, **options)
    write_atomically(target, out.getbuffer())


def main(argv):
    if len(argv) not in (5, 6):
        print(f"usage: {argv[0]} BACKGROUND.png OUT.(png|jpg|bmp) BOLD_FONT[:INDEX] "
              "REGULAR_FONT[:INDEX] [REPEAT]", file=sys.stderr)
        return 2
    background, target = argv[1], argv[2]
    kind_options = SAVE_OPTIONS.get(os.path.splitext(target)[1])
    if kind_options is None:
        print("pillow_peer: the output must end in .png, .jpg or .bmp", file=sys.stderr)
        return 2
    kind, options = kind_options
    repeat = 1
    if len(argv) == 6:
        if not argv[5].isdigit() or int(argv[5]) < 1:
            print("pillow_peer: REPEAT must be a positive number", file=sys.stderr)
            return 2
        repeat = int(argv[5])

    # Fonts are loaded once, as a running program has them before its first save.
    faces = [split_font(argv[3]), split_font(argv[4])]
    fonts = {}
    prepared = []
    for face, size, x, top, text in TEXTS:
        if (face, size) not in fonts:
            path, index = faces[face]
            fonts[face, size] = ImageFont.truetype(path, size, index=index)
        # The baseline sits where the program's layout puts it: the top plus its ascent.
        baseline = top + (size * 2167 + 1024) // 2048
        prepared.append((fonts[face, size], text, (x, baseline)))

    for i in range(repeat):
        start = time.perf_counter()
        job(background, target, kind, options, prepared)
        elapsed = (time.perf_counter() - start) * 1000
        if i > 0:
            print(f"{elapsed:.1f}")
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv))
    except (OSError, ValueError) as error:
        print(f"pillow_peer: {error}", file=sys.stderr)
        sys.exit(1)
