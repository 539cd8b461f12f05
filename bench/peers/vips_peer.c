/*
 * vips_peer: the wallpaper as a libvips program would compose it. libvips decodes the background
 * into memory, vips_text renders each text with Pango and vips_draw_mask paints it white, the
 * savers encode into memory (BMP through the ImageMagick module), and the bytes are written
 * atomically as the program does.
 *
 *   PEER BACKGROUND.png OUT.(png|jpg|bmp) BOLD_FONT[:INDEX] REGULAR_FONT[:INDEX] [REPEAT]
 *
 * The fonts are chosen by family through fontconfig ("Noto Sans CJK SC" bold and regular) with
 * the files added as application fonts; Pango cannot be handed a face index.
 *
 * Build:
 *   gcc -std=c11 -O2 -Wall -Wextra -o vips_peer vips_peer.c $(pkg-config --cflags --libs vips)
 */
#define _POSIX_C_SOURCE 200809L
#define PEER_NAME "vips_peer"

#include <errno.h>
#include <fcntl.h>
#include <libgen.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include "peer_common.h"

#include <vips/vips.h>

static const char* const styles[] = {"Noto Sans CJK SC Bold", "Noto Sans CJK SC"};

struct prepared {
    char font[64];
    const char* fontfile;
    int baseline;
    int ascent; /* Pango's, from the top of its line box down to the baseline */
};

static int vips_fail(const char* what)
{
    const char* message = vips_error_buffer();
    int length = (int)strcspn(message, "\n");
    fprintf(stderr, "vips_peer: %s: %.*s\n", what, length, message);
    vips_error_clear();
    return 0;
}

/* "file.ttc:2" -> "file.ttc"; the face itself is picked by family name. */
static char* font_path(const char* argument)
{
    char* path = strdup(argument);
    char* colon = strrchr(path, ':');
    if (colon && colon[1] != '\0' && strspn(colon + 1, "0123456789") == strlen(colon + 1))
        *colon = '\0';
    return path;
}

/* vips_text crops to the ink and gives its offset from the top-left of Pango's line box, whose
   ascent is not the one the program's layout uses. The bottom of an "H" sits on the baseline,
   so one render of it tells where Pango puts the baseline. */
static int measure_ascent(struct prepared* p)
{
    VipsImage* probe;
    if (vips_text(&probe, "H", "font", p->font, "fontfile", p->fontfile, "dpi", 72, NULL))
        return vips_fail("cannot render text");
    p->ascent = probe->Yoffset + probe->Ysize;
    g_object_unref(probe);
    return 1;
}

static int draw_text(VipsImage* image, const struct text* t, const struct prepared* p)
{
    static double white[3] = {255, 255, 255};
    VipsImage* mask;
    /* dpi 72 makes Pango's points pixels. No "fontfile" here: measure_ascent added both files
       to fontconfig already, and passing a file that differs from the call before cost 15-20 ms
       a text with libvips 8.14 when bold and regular alternate (against 0.5 ms without). */
    if (vips_text(&mask, t->utf8, "font", p->font, "dpi", 72, NULL))
        return vips_fail("cannot render text");
    int x = t->x + mask->Xoffset;
    int y = p->baseline - p->ascent + mask->Yoffset;
    int ok = vips_draw_mask(image, white, 3, mask, x, y, NULL) == 0;
    g_object_unref(mask);
    return ok ? 1 : vips_fail("cannot draw text");
}

static int encode(VipsImage* image, enum format format, void** data, size_t* size)
{
    int result = -1;
    switch (format) {
    case PNG:
        result = vips_pngsave_buffer(image, data, size, "compression", 1, "bitdepth", 8, NULL);
        break;
    case JPEG:
        /* AUTO would subsample below Q 90 too; ON says so. */
        result = vips_jpegsave_buffer(image, data, size, "Q", 75, "subsample_mode", VIPS_FOREIGN_SUBSAMPLE_ON,
                                      NULL);
        break;
    case BMP:
        /* BMP3 is ImageMagick's BITMAPINFOHEADER flavour: 24 bits for an RGB picture. */
        result = vips_magicksave_buffer(image, data, size, "format", "BMP3", NULL);
        break;
    }
    return result == 0 ? 1 : vips_fail("cannot encode");
}

static int job(const char* background, const char* target, enum format format,
               const struct prepared* prepared)
{
    /* Sequential: decoded in one pass straight into the memory copy that is drawn into. */
    VipsImage* file = vips_image_new_from_file(background, "access", VIPS_ACCESS_SEQUENTIAL, NULL);
    if (!file)
        return vips_fail("cannot read the background");
    VipsImage* image = vips_image_copy_memory(file);
    g_object_unref(file);
    if (!image)
        return vips_fail("cannot decode the background");

    int ok = 1;
    for (size_t i = 0; i < TEXT_COUNT && ok; ++i)
        ok = draw_text(image, &texts[i], &prepared[i]);
    void* data = NULL;
    size_t size = 0;
    if (ok)
        ok = encode(image, format, &data, &size);
    g_object_unref(image);
    if (ok)
        ok = write_atomically(target, data, size);
    g_free(data);
    return ok;
}

int main(int argc, char** argv)
{
    if (VIPS_INIT(argv[0]))
        vips_error_exit("cannot start libvips");
    enum format format;
    int repeat;
    const int usage = parse_arguments(argc, argv, &format, &repeat);
    if (usage != 0)
        return usage;
    if (format == BMP && !vips_type_find("VipsOperation", "magicksave_buffer")) {
        fprintf(stderr, "vips_peer: BMP unsupported: this libvips has no ImageMagick saver\n");
        return 3;
    }
    /* The operation cache would hand back the texts rendered by the job before, and the
       background's sequential decode, which can be read only once. Every job does the whole
       work, as the other peers do. */
    vips_cache_set_max(0);

    /* Fonts are loaded and measured once, as a running program has them before its first save. */
    char* fontfiles[2] = {font_path(argv[3]), font_path(argv[4])};
    /* vips_text only warns about a missing font file and falls back to the system's fonts. */
    for (int i = 0; i < 2; ++i) {
        if (access(fontfiles[i], R_OK) != 0) {
            fail_errno("cannot open font", fontfiles[i]);
            return 1;
        }
    }
    struct prepared prepared[TEXT_COUNT];
    for (size_t i = 0; i < TEXT_COUNT; ++i) {
        const struct text* t = &texts[i];
        struct prepared* p = &prepared[i];
        snprintf(p->font, sizeof p->font, "%s %d", styles[t->face], t->size);
        p->fontfile = fontfiles[t->face];
        /* The baseline sits where the program's layout puts it: the top plus its ascent. */
        p->baseline = t->top + (t->size * 2167 + 1024) / 2048;
        if (!measure_ascent(p))
            return 1;
    }

    for (int i = 0; i < repeat; ++i) {
        double start = now_ms();
        if (!job(argv[1], argv[2], format, prepared))
            return 1;
        double elapsed = now_ms() - start;
        if (i > 0)
            printf("%.1f\n", elapsed);
    }

    free(fontfiles[0]);
    free(fontfiles[1]);
    vips_shutdown();
    return 0;
}
