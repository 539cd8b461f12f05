#pragma once

#include "core/hardware/HardwareReader.h"
#include "core/page/Pages.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// "读取本机配置" decided without a window: which of a page's configuration fields get what was read
// from this machine, which already hold other text, and what could not be read.
struct HardwareFill {
    struct Field {
        platform::HardwareKind kind;
        QString label; // as the page labels it
        QString value; // as read
        QString current;
    };
    QList<Field> read;    // in the page's order
    QStringList problems; // one line for each field that could not be read

    // The labels of fields that hold text other than what was read: asked about before replacing.
    QStringList occupied() const;
    // The fields to write: those whose text differs from what was read, and of the occupied ones
    // only with replaceOccupied.
    QList<Field> toWrite(bool replaceOccupied) const;
    // What the user is told once the fields are written.
    QString report(const QList<Field>& written) const;
};

// What each field of page holds now, by kind; nothing where the page has no such field.
using CurrentText = std::function<std::optional<QString>(platform::HardwareKind kind)>;

HardwareFill planHardwareFill(Page page, const QList<platform::HardwareReading>& readings,
                              const CurrentText& current);
