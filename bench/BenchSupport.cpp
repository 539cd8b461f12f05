/*
 * Helpers shared by the benchmarks: a repeatable photo-like test picture, either as an image or as
 * PNG bytes, order statistics over timings, and memory figures from this process's /proc status.
 */
#include "BenchSupport.h"

#include <QBuffer>
#include <QFile>
#include <QLinearGradient>
#include <QPainter>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>

QImage photographicPicture(QSize size)
{
    QImage picture(size, QImage::Format_RGB32);
    // The same scene at any size: shapes placed and sized on a 1920 x 1080 grid, scaled.
    const qreal scale = qreal(size.width()) / 1920;
    QPainter painter(&picture);
    // x and y are scaled separately, so a size that is not 16:9 stretches the scene.
    painter.scale(scale, qreal(size.height()) / 1080);
    QLinearGradient sky(0, 0, 0, 1080);
    sky.setColorAt(0, QColor(70, 120, 190));
    sky.setColorAt(0.6, QColor(230, 180, 140));
    sky.setColorAt(1, QColor(40, 60, 40));
    painter.fillRect(QRectF(0, 0, 1920, 1080), sky);
    // A fixed seed, so every call draws the same ellipses and the same noise.
    QRandomGenerator random(7);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 400; ++i) {
        QColor colour = QColor::fromHsv(int(random.bounded(360u)), 60 + int(random.bounded(150u)),
                                        60 + int(random.bounded(190u)), 40 + int(random.bounded(120u)));
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        const qreal r = 5 + random.bounded(180.0);
        painter.drawEllipse(QPointF(random.bounded(1920.0), random.bounded(1080.0)), r, r * 0.6);
    }
    painter.end();
    // Per-pixel noise: n from -6 to 6 is added to red, n/2 to green and subtracted from blue, each
    // clamped to 0–255, so neighbouring pixels differ.
    for (int y = 0; y < picture.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            const int n = int(random.bounded(13u)) - 6;
            const QRgb p = line[x];
            line[x] = qRgb(std::clamp(qRed(p) + n, 0, 255), std::clamp(qGreen(p) + n / 2, 0, 255),
                           std::clamp(qBlue(p) - n, 0, 255));
        }
    }
    return picture;
}

QByteArray photographicPng(QSize size)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    photographicPicture(size).save(&buffer, "png");
    return bytes;
}

Spread spread(std::vector<double> values)
{
    if (values.empty()) {
        return {};
    }
    std::sort(values.begin(), values.end());
    // For an even count the upper middle is taken: with 4 values, index 2.
    return {values.front(), values[values.size() / 2], values.back()};
}

double percentile(std::vector<double> values, double share)
{
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    // Nearest rank: share 0.9 of 20 values gives ceil(18) - 1 = index 17.
    const auto at = static_cast<std::size_t>(std::ceil(share * double(values.size()))) - 1;
    return values[std::min(at, values.size() - 1)];
}

long statusKilobytes(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    // The colon is appended so a field name does not also match a longer name that starts with it.
    const QByteArray name = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(name)) {
            return line.mid(name.size()).trimmed().split(' ').front().toLong();
        }
    }
    return -1;
}

// VmHWM is this process's peak resident set size, in kB.
long peakKilobytes()
{
    return statusKilobytes("VmHWM");
}
