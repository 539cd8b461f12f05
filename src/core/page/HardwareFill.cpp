/*
 * Turns readings of this machine's hardware into a plan for a page's configuration fields.
 * planHardwareFill walks kPageFields in table order and splits the page's fields into values read
 * and problem lines. The window then calls occupied() to know which labels to ask about, toWrite()
 * with the user's answer, and report() with what it actually wrote.
 */
#include "core/page/HardwareFill.h"

#include "core/page/PageFields.h"

#include <algorithm>

HardwareFill planHardwareFill(Page page, const QList<platform::HardwareReading>& readings,
                              const CurrentText& current)
{
    HardwareFill fill;
    // Each page's configuration fields in the order the form shows them.
    for (const PageField& field : kPageFields) {
        // A field with no hardware kind is skipped, and so is one this page has no label for, such
        // as the network card on the notebook page.
        if (!field.hardware || !field.on(page).present()) {
            continue;
        }
        const platform::HardwareKind kind = *field.hardware;
        const std::optional<QString> text = current(kind);
        const auto reading = std::find_if(readings.begin(), readings.end(),
                                          [&](const platform::HardwareReading& r) { return r.kind == kind; });
        // When the page has no text for the kind, or no reading of that kind came back, the field
        // is left out without a problem line.
        if (!text || reading == readings.end()) {
            continue;
        }
        // A failed reading adds only its problem text and stays out of read, so toWrite never
        // touches that field.
        if (!reading->field.isRead()) {
            fill.problems << reading->field.problem;
            continue;
        }
        fill.read << HardwareFill::Field{kind, field.on(page).label.toString(), reading->field.value, *text};
    }
    return fill;
}

QStringList HardwareFill::occupied() const
{
    QStringList labels;
    for (const Field& field : read) {
        if (!field.current.isEmpty() && field.current != field.value) {
            labels << field.label;
        }
    }
    return labels;
}

QList<HardwareFill::Field> HardwareFill::toWrite(bool replaceOccupied) const
{
    QList<Field> fields;
    for (const Field& field : read) {
        // Example: current "i5" and value "i7" is written only with replaceOccupied; an empty
        // current is written either way; text equal to the value never is.
        if (field.current != field.value && (replaceOccupied || field.current.isEmpty())) {
            fields << field;
        }
    }
    return fields;
}

QString HardwareFill::report(const QList<Field>& written) const
{
    QStringList labels;
    for (const Field& field : written) {
        labels << field.label;
    }
    QString text = labels.isEmpty()
                       ? QStringLiteral("没有栏目需要填写。")
                       : QStringLiteral("已从本机读取并填入：%1。").arg(labels.join(QStringLiteral("、")));
    if (!problems.isEmpty()) {
        text += QStringLiteral("\n\n没有读到的（栏目保持不变）：\n") + problems.join(QLatin1Char('\n'));
    }
    return text;
}
