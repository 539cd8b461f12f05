/*
 * Turns a page's form, as typed, into the record its wallpaper is drawn from, and gives the price
 * a record draws in fen. formText maps each field key to the form's own string, so the page's
 * edits and a sheet's cells fill the same slot. desktopRecord and notebookRecord pass each drawn
 * text through one TextChecks per record, which gathers every field's notes and problems into that
 * record, and then cut it to the record's length. The price skips the checks: it is cut and read
 * into a number.
 */
#include "core/wallpaper/FormReading.h"

#include <cmath>

#include "core/page/PageFields.h"
#include "core/page/RecordText.h"
#include "core/text/DrawableText.h"

namespace {

// Checks the form's texts that are drawn as typed, each by its label, and leaves them as drawn.
class TextChecks {
public:
    // Holds a reference to the record being built; the checker lives only inside the function that
    // fills that record, so the reference stays valid.
    explicit TextChecks(WallpaperTexts& info)
        : m_info(info)
    {}

    // Hands back the text as checkDrawableText leaves it; each call appends its notes, and a
    // problem only when there is one, so the record gathers all fields' findings in call order.
    QString operator()(const QString& text, QStringView label)
    {
        const DrawableText checked = checkDrawableText(text, label);
        m_info.textNotes << checked.notes;
        if (!checked.problem.isEmpty()) {
            m_info.textProblems << checked.problem;
        }
        return checked.text;
    }

private:
    WallpaperTexts& m_info;
};

} // namespace

// Returns a pointer into form itself, so a caller writes the field in place; it is valid only
// while form is. Keys the desktop form has no text for, such as ProductName or the points, give
// null.
QString* formText(DesktopForm& form, FieldKey key)
{
    switch (key) {
    case FieldKey::Series:
        return &form.series;
    case FieldKey::Model:
        return &form.model;
    case FieldKey::Cpu:
        return &form.cpu;
    case FieldKey::Memory:
        return &form.memory;
    case FieldKey::Disk:
        return &form.disk;
    case FieldKey::Graphics:
        return &form.graphics;
    case FieldKey::Os:
        return &form.os;
    case FieldKey::NetworkCard:
        return &form.networkCard;
    case FieldKey::Monitor:
        return &form.display;
    case FieldKey::Price:
        return &form.price;
    default:
        return nullptr;
    }
}

// The three points map to slots 0 to 2 of points; Series, Model and NetworkCard, which this form
// lacks, fall to null.
QString* formText(NotebookForm& form, FieldKey key)
{
    switch (key) {
    case FieldKey::ProductName:
        return &form.productName;
    case FieldKey::Price:
        return &form.price;
    case FieldKey::Cpu:
        return &form.cpu;
    case FieldKey::Graphics:
        return &form.graphics;
    case FieldKey::Memory:
        return &form.memory;
    case FieldKey::Disk:
        return &form.disk;
    case FieldKey::Os:
        return &form.os;
    case FieldKey::Monitor:
        return &form.display;
    case FieldKey::Point1:
        return &form.points[0];
    case FieldKey::Point2:
        return &form.points[1];
    case FieldKey::Point3:
        return &form.points[2];
    default:
        return nullptr;
    }
}

// Series and model are checked separately before they are joined, so a problem names its own
// field; BuildProductName then does the cutting instead of cutToUnits.
DesktopWallpaperInfo desktopRecord(const DesktopForm& form)
{
    DesktopWallpaperInfo info;
    TextChecks drawable(info);
    // Each text is checked under the label the page gives it.
    const auto label = [](FieldKey key) {
        return fieldLabel(Page::Desktop, key);
    };
    // A row of -1, nothing chosen, is carried over as is.
    info.themeIndex = form.themeRow;
    const QString series = drawable(form.series, label(FieldKey::Series));
    info.productName = BuildProductName(series, drawable(form.model, label(FieldKey::Model)));
    info.cpu = cutToUnits(drawable(form.cpu, label(FieldKey::Cpu)));
    info.memory = cutToUnits(drawable(form.memory, label(FieldKey::Memory)));
    info.disk = cutToUnits(drawable(form.disk, label(FieldKey::Disk)));
    info.graphics = cutToUnits(drawable(form.graphics, label(FieldKey::Graphics)));
    info.os = cutToUnits(drawable(form.os, label(FieldKey::Os)));
    info.networkCard = cutToUnits(form.networkCard); // drawn nowhere
    info.display = cutToUnits(drawable(form.display, label(FieldKey::Monitor)));
    // The price is read, not drawn as typed, so it gets no check; parseDesktopPrice turns the cut
    // text into the whole number the record keeps.
    info.price = parseDesktopPrice(cutToUnits(form.price));
    return info;
}

NotebookWallpaperInfo notebookRecord(const NotebookForm& form)
{
    NotebookWallpaperInfo info;
    TextChecks drawable(info);
    const auto label = [](FieldKey key) {
        return fieldLabel(Page::Notebook, key);
    };
    info.themeIndex = form.themeRow;
    info.modelIndex = form.modelRow;
    // The keys in the order of form.points, so each point is checked under its own label: index 1
    // goes under Point2's.
    constexpr std::array kPoints{FieldKey::Point1, FieldKey::Point2, FieldKey::Point3};
    for (std::size_t at = 0; at < form.points.size(); ++at) {
        // An empty point stays empty here, so lookUpNotebookModel later puts the model's point in
        // its place.
        info.ownPoints[at] = drawable(form.points[at], label(kPoints[at]));
    }
    info.price = parseNotebookPrice(cutToUnits(form.price));
    info.productName = cutToUnits(drawable(form.productName, label(FieldKey::ProductName)));
    info.cpu = cutToUnits(drawable(form.cpu, label(FieldKey::Cpu)));
    info.graphics = cutToUnits(drawable(form.graphics, label(FieldKey::Graphics)));
    info.memory = cutToUnits(drawable(form.memory, label(FieldKey::Memory)));
    info.disk = cutToUnits(drawable(form.disk, label(FieldKey::Disk)));
    info.os = cutToUnits(drawable(form.os, label(FieldKey::Os)));
    info.display = cutToUnits(drawable(form.display, label(FieldKey::Monitor)));
    return info;
}

// The desktop price is a whole number, so fen come out exact: 2999 gives 299900.
qint64 drawnPriceFen(const DesktopWallpaperInfo& info)
{
    return qint64(info.price) * 100;
}

// The float may not hold the cents exactly: 4999.99f is about 4999.990234, times 100 about
// 499999.02, which llround makes 499999.
qint64 drawnPriceFen(const NotebookWallpaperInfo& info)
{
    // As notebookPriceText draws it: to the fen.
    return std::llround(double(info.price) * 100);
}
