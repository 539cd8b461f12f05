#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <QGuiApplication>
#include <QString>

#include <cstdlib>

namespace fuzzing {

// Any sequence of UTF-16 units, lone surrogates, controls and marks included, up to maxUnits.
inline QString consumeText(FuzzedDataProvider& data, std::size_t maxUnits)
{
    const std::size_t units = data.ConsumeIntegralInRange<std::size_t>(0, maxUnits);
    const std::vector<std::uint8_t> bytes = data.ConsumeBytes<std::uint8_t>(units * 2);
    QString text(qsizetype(bytes.size() / 2), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        text[i] = QChar(char16_t(bytes[std::size_t(2 * i)] | (bytes[std::size_t(2 * i + 1)] << 8)));
    }
    return text;
}

// Fonts and painting need an application object; the offscreen platform needs no display.
inline void startApplication()
{
    static int argc = 1;
    static char name[] = "fuzzer";
    static char* argv[] = {name, nullptr};
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QGuiApplication application(argc, argv);
}

} // namespace fuzzing
