/*
 * What the C peers share: the texts and where they go, the command line, a clock, and the write
 * the program does (beside the target, flushed, renamed over it, the folder flushed). Define
 * PEER_NAME and _POSIX_C_SOURCE 200809L before including it.
 */
#ifndef PEER_COMMON_H
#define PEER_COMMON_H

#include <errno.h>
#include <fcntl.h>
#include <libgen.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

enum { BOLD, REGULAR };

struct text {
    int face, size, x, top;
    const char* utf8;
};

/* Each drawn with the top-left of its line box at (x, top). */
static const struct text texts[] = {
    {BOLD, 30, 1140, 145, "Murello 家悦 S7 Pro"},
    {BOLD, 40, 1150, 725, "价格"},
    {BOLD, 40, 1270, 725, "5999元"},
    {REGULAR, 30, 1330, 205, "英特尔 酷睿 i7-14700 二十核"},
    {REGULAR, 30, 1330, 288, "27英寸 2K 高清护眼屏"},
    {REGULAR, 30, 1330, 371, "RTX 4060 8GB 独立显卡"},
    {REGULAR, 30, 1330, 454, "1TB PCIe 固态硬盘"},
    {REGULAR, 30, 1330, 537, "32GB DDR5 5600MHz"},
    {REGULAR, 30, 1330, 620, "Windows 11 家庭中文版"},
};
#define TEXT_COUNT (sizeof texts / sizeof texts[0])

enum format { PNG, JPEG, BMP };

static int fail_errno(const char* what, const char* path)
{
    fprintf(stderr, PEER_NAME ": %s %s: %s\n", what, path, strerror(errno));
    return 0;
}

static double now_ms(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

/* BACKGROUND OUT BOLD_FONT REGULAR_FONT [REPEAT]: the file type from OUT's extension. 0 when the
   arguments are good, else the exit status. */
static int parse_arguments(int argc, char** argv, enum format* format, int* repeat)
{
    if (argc < 5 || argc > 6) {
        fprintf(
            stderr,
            "usage: %s BACKGROUND.png OUT.(png|jpg|bmp) BOLD_FONT[:INDEX] REGULAR_FONT[:INDEX] [REPEAT]\n",
            argv[0]);
        return 2;
    }
    const char* ext = strrchr(argv[2], '.');
    if (ext && strcmp(ext, ".png") == 0)
        *format = PNG;
    else if (ext && strcmp(ext, ".jpg") == 0)
        *format = JPEG;
    else if (ext && strcmp(ext, ".bmp") == 0)
        *format = BMP;
    else {
        fprintf(stderr, PEER_NAME ": the output must end in .png, .jpg or .bmp\n");
        return 2;
    }
    *repeat = 1;
    if (argc == 6) {
        char* end;
        long value = strtol(argv[5], &end, 10);
        if (*end != '\0' || value < 1 || value > 100000) {
            fprintf(stderr, PEER_NAME ": REPEAT must be a positive number\n");
            return 2;
        }
        *repeat = (int)value;
    }
    return 0;
}

static int write_all(int fd, const unsigned char* data, size_t size)
{
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return 0;
        }
        data += n;
        size -= (size_t)n;
    }
    return 1;
}

/* Beside the target, flushed, renamed over it, and the folder flushed: a crash never leaves a
   half-written wallpaper. */
static int write_atomically(const char* path, const void* data, size_t size)
{
    char* copy = strdup(path);
    char* dir = strdup(dirname(copy));
    free(copy);
    size_t tmp_size = strlen(path) + 32;
    char* tmp = malloc(tmp_size);
    snprintf(tmp, tmp_size, "%s.%ld.tmp", path, (long)getpid());
    int ok = 0;
    int fd = open(tmp, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        fail_errno("cannot create", tmp);
        goto out;
    }
    if (!write_all(fd, data, size) || fsync(fd) != 0) {
        fail_errno("cannot write", tmp);
        close(fd);
        unlink(tmp);
        goto out;
    }
    if (close(fd) != 0 || rename(tmp, path) != 0) {
        fail_errno("cannot replace", path);
        unlink(tmp);
        goto out;
    }
    int dir_fd = open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir_fd < 0 || fsync(dir_fd) != 0) {
        fail_errno("cannot flush", dir);
        if (dir_fd >= 0)
            close(dir_fd);
        goto out;
    }
    close(dir_fd);
    ok = 1;
out:
    free(tmp);
    free(dir);
    return ok;
}

#endif
