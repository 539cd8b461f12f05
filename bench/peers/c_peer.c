/*
 * c_peer: the floor of what a hand-written pipeline can do. Decodes the background with libpng's
 * simplified API, draws the texts with FreeType alone, encodes PNG by hand over libdeflate, JPEG
 * with libjpeg and BMP by hand, and writes the file atomically as the program does.
 *
 *   PEER BACKGROUND.png OUT.(png|jpg|bmp) BOLD_FONT[:INDEX] REGULAR_FONT[:INDEX] [REPEAT]
 *
 * Build:
 *   gcc -std=c11 -O2 -Wall -Wextra -o c_peer c_peer.c -lpng -ldeflate -ljpeg \
 *       $(pkg-config --cflags --libs freetype2)
 */
#define _POSIX_C_SOURCE 200809L
/* The peer's name as a preprocessor symbol, defined before the includes. */
#define PEER_NAME "c_peer"

#include <errno.h>
#include <fcntl.h>
#include <libgen.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <jpeglib.h>
#include <libdeflate.h>
#include <png.h>

#include "peer_common.h"

#include <ft2build.h>
#include FT_FREETYPE_H

struct image {
    int width, height;
    /* Row y starts at rgb + y * width * 3; the encoders and blend_glyph index it that way. */
    uint8_t* rgb; /* tightly packed rows of width * 3 bytes */
};

struct bytes {
    uint8_t* data;
    size_t size; /* jpeg_mem_dest's buffer comes from malloc() too, so free() fits all */
};

/* FreeType, the two faces and the compressor are made once in main and shared by every job, so
   their setup stays out of the timed repeats. */
static FT_Library ft;
static FT_Face faces[2];
static struct libdeflate_compressor* deflater;

static int fail(const char* what)
{
    fprintf(stderr, "c_peer: %s\n", what);
    /* Returns 0 so callers can write return fail(...) as their failure result. */
    return 0;
}

/* "file.ttc:2" names face 2 of a collection; a plain path means face 0. */
static int open_face(const char* argument, FT_Face* face)
{
    /* Copied because the colon may be cut off, and argv's strings are left as they are. */
    char* path = strdup(argument);
    long index = 0;
    /* The last colon is used, so a path that itself holds colons still works when a face index
       follows it. */
    char* colon = strrchr(path, ':');
    if (colon && colon[1] != '\0') {
        char* end;
        long value = strtol(colon + 1, &end, 10);
        /* Only an all-digit suffix is taken as the face index; "a:b.ttf" or a trailing colon
           leaves the whole argument as the path and face 0. */
        if (*end == '\0') {
            index = value;
            *colon = '\0';
        }
    }
    FT_Error error = FT_New_Face(ft, path, index, face);
    if (error)
        fprintf(stderr, "c_peer: cannot open font %s (face %ld): error %d\n", path, index, error);
    free(path);
    return !error;
}

/* Decodes one UTF-8 sequence and moves the cursor past it; e.g. C3 A9 gives 0x03, then (0x03 << 6)
   | 0x29 = 0xE9. */
static uint32_t next_codepoint(const unsigned char** cursor)
{
    const unsigned char* s = *cursor;
    uint32_t cp;
    int extra;
    if (s[0] < 0x80) {
        cp = s[0];
        extra = 0;
    } else if ((s[0] & 0xE0) == 0xC0) {
        cp = s[0] & 0x1F;
        extra = 1;
    } else if ((s[0] & 0xF0) == 0xE0) {
        cp = s[0] & 0x0F;
        extra = 2;
    } else if ((s[0] & 0xF8) == 0xF0) {
        cp = s[0] & 0x07;
        extra = 3;
    } else {
        *cursor = s + 1;
        /* A byte that cannot start a sequence gives U+FFFD and skips just that one byte. */
        return 0xFFFD;
    }
    for (int i = 1; i <= extra; ++i) {
        if ((s[i] & 0xC0) != 0x80) {
            *cursor = s + i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (s[i] & 0x3F);
    }
    *cursor = s + 1 + extra;
    return cp;
}

/* White over the picture, the glyph's coverage as the alpha. */
static void blend_glyph(struct image* img, const FT_Bitmap* bitmap, int left, int top)
{
    for (unsigned row = 0; row < bitmap->rows; ++row) {
        int y = top + (int)row;
        if (y < 0 || y >= img->height)
            continue;
        /* A negative pitch means the bitmap's rows are stored bottom-up, so row r is read from
           rows - 1 - r. */
        const unsigned char* src = bitmap->pitch >= 0
                                       ? bitmap->buffer + (size_t)row * bitmap->pitch
                                       : bitmap->buffer + (size_t)(bitmap->rows - 1 - row) * -bitmap->pitch;
        uint8_t* dst = img->rgb + (size_t)y * img->width * 3;
        for (unsigned col = 0; col < bitmap->width; ++col) {
            int x = left + (int)col;
            unsigned a = src[col];
            /* Zero-coverage pixels and columns off the picture are skipped; rows off the picture
               were skipped above. */
            if (a == 0 || x < 0 || x >= img->width)
                continue;
            uint8_t* p = dst + (size_t)x * 3;
            /* Moves each channel toward 255 by the coverage, rounded: with p = 100 and a = 128,
               (155 * 128 + 127) / 255 = 78, giving 178. */
            for (int c = 0; c < 3; ++c)
                p[c] = (uint8_t)(p[c] + ((255u - p[c]) * a + 127) / 255);
        }
    }
}

static int draw_text(struct image* img, const struct text* t)
{
    FT_Face face = faces[t->face];
    if (FT_Set_Pixel_Sizes(face, 0, (FT_UInt)t->size))
        return fail("cannot set the font size");
    /* The baseline sits where the program's layout puts it: the top plus its ascent. */
    int baseline = t->top + (t->size * 2167 + 1024) / 2048;
    FT_Pos pen = (FT_Pos)t->x * 64; /* 26.6, so that fractional advances add up */
    const unsigned char* s = (const unsigned char*)t->utf8;
    while (*s) {
        uint32_t cp = next_codepoint(&s);
        if (FT_Load_Char(face, cp, FT_LOAD_RENDER))
            continue;
        FT_GlyphSlot g = face->glyph;
        /* (pen + 32) >> 6 rounds the 26.6 pen to the nearest pixel: 680 (10.625 px) gives 712 >> 6
           = 11. */
        blend_glyph(img, &g->bitmap, (int)((pen + 32) >> 6) + g->bitmap_left, baseline - g->bitmap_top);
        pen += g->advance.x;
    }
    return 1;
}

static int decode_png(const char* path, struct image* img)
{
    png_image png;
    memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path)) {
        fprintf(stderr, "c_peer: %s: %s\n", path, png.message);
        return 0;
    }
    /* Set after the header is read and before PNG_IMAGE_SIZE, which depends on it; libpng converts
       any input to 8-bit RGB. */
    png.format = PNG_FORMAT_RGB;
    img->width = (int)png.width;
    img->height = (int)png.height;
    img->rgb = malloc(PNG_IMAGE_SIZE(png));
    if (!img->rgb) {
        png_image_free(&png);
        return fail("out of memory");
    }
    /* A stride of 0 means rows packed at width * 3, as struct image expects; the colormap is NULL. */
    if (!png_image_finish_read(&png, NULL, img->rgb, 0, NULL)) {
        fprintf(stderr, "c_peer: %s: %s\n", path, png.message);
        free(img->rgb);
        img->rgb = NULL;
        return 0;
    }
    return 1;
}

static void put_be32(uint8_t* p, uint32_t v)
{
    p[0] = (uint8_t)(v >> 24);
    p[1] = (uint8_t)(v >> 16);
    p[2] = (uint8_t)(v >> 8);
    p[3] = (uint8_t)v;
}

static void put_le32(uint8_t* p, uint32_t v)
{
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
    p[2] = (uint8_t)(v >> 16);
    p[3] = (uint8_t)(v >> 24);
}

static void put_le16(uint8_t* p, uint16_t v)
{
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
}

/* Length, type and data are already in place; the CRC covers type and data. */
static size_t finish_chunk(uint8_t* chunk, size_t length)
{
    put_be32(chunk, (uint32_t)length);
    /* The CRC runs over length + 4 bytes from the type field and is stored right after the data. */
    put_be32(chunk + 8 + length, libdeflate_crc32(0, chunk + 4, length + 4));
    /* Length field, type and CRC add 12 bytes to the data; IEND is 12 bytes in all. */
    return 12 + length;
}

static int encode_png(const struct image* img, struct bytes* out)
{
    size_t stride = (size_t)img->width * 3;
    /* Each PNG row is one filter-type byte followed by its stride bytes. */
    size_t filtered_size = (size_t)img->height * (stride + 1);
    uint8_t* filtered = malloc(filtered_size);
    if (!filtered)
        return fail("out of memory");
    /* Sub on every row: one cheap pass that still gives deflate something to work with. */
    for (int y = 0; y < img->height; ++y) {
        const uint8_t* src = img->rgb + (size_t)y * stride;
        uint8_t* dst = filtered + (size_t)y * (stride + 1);
        dst[0] = 1;
        /* The first pixel has no left neighbour, so its three bytes are stored as they are. */
        memcpy(dst + 1, src, 3);
        for (size_t i = 3; i < stride; ++i)
            dst[1 + i] = (uint8_t)(src[i] - src[i - 3]);
    }

    size_t bound = libdeflate_zlib_compress_bound(deflater, filtered_size);
    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    /* Signature 8, IHDR 12 + 13, IDAT framing 12 plus the compress bound, and IEND 12. */
    out->data = malloc(8 + 25 + 12 + bound + 12);
    if (!out->data) {
        free(filtered);
        return fail("out of memory");
    }
    uint8_t* p = out->data;
    memcpy(p, signature, 8);
    p += 8;

    memcpy(p + 4, "IHDR", 4);
    put_be32(p + 8, (uint32_t)img->width);
    put_be32(p + 12, (uint32_t)img->height);
    p[16] = 8; /* bit depth */
    p[17] = 2; /* colour type RGB */
    /* Compression method, filter method and interlace are all 0: deflate, the standard filters, no
       interlacing. */
    p[18] = p[19] = p[20] = 0;
    p += finish_chunk(p, 13);

    /* Compressed straight into the chunk, so the IDAT data is never copied. */
    memcpy(p + 4, "IDAT", 4);
    /* libdeflate returns 0 when the output does not fit in bound bytes, which is handled as a
       failure. */
    size_t compressed = libdeflate_zlib_compress(deflater, filtered, filtered_size, p + 8, bound);
    free(filtered);
    if (compressed == 0) {
        free(out->data);
        return fail("deflate failed");
    }
    p += finish_chunk(p, compressed);

    memcpy(p + 4, "IEND", 4);
    p += finish_chunk(p, 0);
    out->size = (size_t)(p - out->data);
    return 1;
}

static int encode_jpeg(const struct image* img, struct bytes* out)
{
    struct jpeg_compress_struct cinfo;
    struct jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr); /* errors are fatal: exits with libjpeg's message */
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = NULL;
    unsigned long size = 0;
    /* libjpeg allocates buffer itself and sets buffer and size once the compression is finished. */
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = (JDIMENSION)img->width;
    cinfo.image_height = (JDIMENSION)img->height;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo); /* YCbCr with 2x2 luma sampling: 4:2:0, baseline */
    /* Quality 75; TRUE keeps the quantisation tables within baseline limits. */
    jpeg_set_quality(&cinfo, 75, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    size_t stride = (size_t)img->width * 3;
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = img->rgb + cinfo.next_scanline * stride;
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    out->data = buffer;
    out->size = size;
    return 1;
}

static int encode_bmp(const struct image* img, struct bytes* out)
{
    /* Rows are padded to a multiple of 4 bytes: a width of 3 gives 9 bytes, padded to 12. */
    size_t row_bytes = ((size_t)img->width * 3 + 3) & ~(size_t)3;
    size_t pixels = row_bytes * (size_t)img->height;
    out->size = 54 + pixels;
    /* calloc zeroes the row padding and every header field not written below. */
    out->data = calloc(1, out->size);
    if (!out->data)
        return fail("out of memory");
    uint8_t* h = out->data;
    h[0] = 'B';
    h[1] = 'M';
    put_le32(h + 2, (uint32_t)out->size);
    put_le32(h + 10, 54);
    put_le32(h + 14, 40); /* BITMAPINFOHEADER */
    put_le32(h + 18, (uint32_t)img->width);
    put_le32(h + 22, (uint32_t)img->height); /* positive: bottom-up */
    put_le16(h + 26, 1);
    put_le16(h + 28, 24);
    put_le32(h + 34, (uint32_t)pixels);
    put_le32(h + 38, 2835); /* 72 dpi */
    put_le32(h + 42, 2835);
    for (int y = 0; y < img->height; ++y) {
        const uint8_t* src = img->rgb + (size_t)y * img->width * 3;
        /* Picture row y goes to file row height - 1 - y, which a positive height requires. */
        uint8_t* dst = out->data + 54 + (size_t)(img->height - 1 - y) * row_bytes;
        for (int x = 0; x < img->width; ++x) {
            /* BMP stores each pixel as blue, green, red, so R and B are swapped. */
            dst[0] = src[2];
            dst[1] = src[1];
            dst[2] = src[0];
            src += 3;
            dst += 3;
        }
    }
    return 1;
}

static int job(const char* background, const char* target, enum format format)
{
    struct image img = {0};
    if (!decode_png(background, &img))
        return 0;
    int ok = 1;
    /* Stops at the first text that fails; the picture is still freed below. */
    for (size_t i = 0; i < TEXT_COUNT && ok; ++i)
        ok = draw_text(&img, &texts[i]);
    struct bytes bytes = {0};
    if (ok) {
        switch (format) {
        case PNG:
            ok = encode_png(&img, &bytes);
            break;
        case JPEG:
            ok = encode_jpeg(&img, &bytes);
            break;
        case BMP:
            ok = encode_bmp(&img, &bytes);
            break;
        }
    }
    /* The decoded picture is freed before the write, so both buffers are never held during it. */
    free(img.rgb);
    if (ok)
        ok = write_atomically(target, bytes.data, bytes.size);
    free(bytes.data);
    return ok;
}

int main(int argc, char** argv)
{
    enum format format;
    int repeat;
    const int usage = parse_arguments(argc, argv, &format, &repeat);
    if (usage != 0)
        return usage;

    /* Loaded once, as a running program has them before its first save. */
    if (FT_Init_FreeType(&ft)) {
        fprintf(stderr, "c_peer: cannot start FreeType\n");
        return 1;
    }
    if (!open_face(argv[3], &faces[BOLD]) || !open_face(argv[4], &faces[REGULAR]))
        return 1;
    /* Compression level 1, the only libdeflate compressor, reused for every PNG. */
    deflater = libdeflate_alloc_compressor(1);
    if (!deflater) {
        fprintf(stderr, "c_peer: cannot start libdeflate\n");
        return 1;
    }

    for (int i = 0; i < repeat; ++i) {
        double start = now_ms();
        if (!job(argv[1], argv[2], format))
            return 1;
        double elapsed = now_ms() - start;
        /* The first job runs untimed, so a repeat of 1 prints nothing and any failing job ends the
           process with 1. */
        if (i > 0)
            printf("%.1f\n", elapsed);
    }

    libdeflate_free_compressor(deflater);
    FT_Done_Face(faces[BOLD]);
    FT_Done_Face(faces[REGULAR]);
    FT_Done_FreeType(ft);
    return 0;
}
