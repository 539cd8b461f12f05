#pragma once

#include "core/system/ProgramSettings.h"

#include <QComboBox>
#include <QSize>

// This machine's largest screen in device pixels; empty when no screen is known.
QSize largestScreen();

// The size Preview, Generate and the live preview make wallpapers at: each page's design size, this
// machine's largest screen, a common screen or one typed in. The choice is remembered, in the
// window's setting or the batch's; the size typed in last is offered to both.
class SizeChooser : public QComboBox {
    Q_OBJECT
public:
    // screen: this machine's largest screen in device pixels; empty when it is not known.
    SizeChooser(QSize screen, QWidget* parent,
                platform::Setting remembered = platform::Setting::WallpaperSize);

    // The size chosen; empty for each page's own design size.
    QSize chosenSize() const;

Q_SIGNALS:
    void sizeChosen(QSize size);

private:
    enum class Kind { Design, Screen, Listed, Custom, Ask };

    void addSize(Kind kind, QSize size, const QString& text);
    void setCustom(QSize size);
    void onActivated(int index);
    void remember() const;
    Kind kindAt(int index) const;
    int indexOf(Kind kind, QSize size) const;

    platform::Setting m_setting;
    int m_previous = 0; // the choice to return to when a typed size is refused or not given
};
