#pragma once

#include "core/wallpaper/OutputFlow.h"

#include <QByteArray>
#include <QImage>

#include <cstdio>
#include <vector>

// Answers the save dialog with a fixed file and type, says no to the wallpaper, shows nothing.
class QuietServices : public imaging::OutputServices {
public:
    QString path;
    int type = 1;
    std::optional<imaging::SaveDialogAnswer> runSaveDialog() override
    {
        return imaging::SaveDialogAnswer{path, type};
    }
    bool confirmReplace(const QString&) override { return true; }
    void showWarning(const QString& text) override
    {
        std::fprintf(stderr, "warning: %s\n", qPrintable(text));
    }
    bool askOkCancel(const QString&) override { return false; }
    bool askGenerateAnyway(const QString&) override { return true; }
    void openInViewer(const QString&) override {}
    imaging::WallpaperOutcome applyWallpaper(const QString&) override { return {}; }
};

// A photograph-like picture, 1920 x 1080 unless told: soft light, texture at several scales and sensor noise.
QImage photographicPicture(QSize size = QSize(1920, 1080));
QByteArray photographicPng(QSize size = QSize(1920, 1080));

// A line of this process's /proc/self/status in KiB ("VmRSS", "VmHWM"); -1 when it cannot be read.
long statusKilobytes(const char* field);
// This process's peak resident memory (VmHWM) in KiB; -1 when it cannot be read.
long peakKilobytes();

// The least, the middle and the largest of some measurements.
struct Spread {
    double min = 0;
    double median = 0;
    double max = 0;
};
Spread spread(std::vector<double> values);
// The value below which the given share of the measurements lie.
double percentile(std::vector<double> values, double share);
