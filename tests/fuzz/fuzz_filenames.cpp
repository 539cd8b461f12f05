// The batch's file names from cells of any content: each name stays in the folder and opens on
// every system the files are carried to, and no two rows share one, whatever the case.
#include "FuzzSupport.h"
#include "core/batch/FileNames.h"
#include "core/batch/Plan.h"

#include <QSet>

namespace {

bool keepsThePromises(const QString& name, const QString& extension)
{
    // Something must come before the extension; the limit is in UTF-8 bytes, not characters, and
    // the name must already be in NFC.
    if (!name.endsWith(extension) || name.size() == extension.size() || !name.isValidUtf16() ||
        name.toUtf8().size() > batch::kMaxNameBytes ||
        name != name.normalized(QString::NormalizationForm_C)) {
        return false;
    }
    // Checked as UCS-4 so that a surrogate pair is taken as one code point.
    for (const char32_t c : name.toUcs4()) {
        const QChar::Category category = QChar::category(c);
        if (c == U'/' || c == U'\\' || category == QChar::Other_Control || category == QChar::Other_Format) {
            return false;
        }
    }
    // front() has a character to return, because the name is longer than its extension.
    const QChar first = name.front();
    return first != QLatin1Char('-') && first != QLatin1Char('.') && !first.isSpace();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    FuzzedDataProvider data(bytes, size);
    const bool byFileName = data.ConsumeBool();
    platform::Sheet sheet;
    // Either a file name column, or a series and a model column from which the name is built.
    sheet.header = byFileName
                       ? QStringList{QStringLiteral("类别"), QStringLiteral("文件名"), QStringLiteral("价格")}
                       : QStringList{QStringLiteral("类别"), QStringLiteral("系列"), QStringLiteral("型号"),
                                     QStringLiteral("价格")};
    sheet.headerRow = 1;
    const int rows = data.ConsumeIntegralInRange(1, 40);
    for (int row = 0; row < rows; ++row) {
        QStringList cells{QStringLiteral("台式机"), fuzzing::consumeText(data, 300)};
        if (!byFileName) {
            cells << fuzzing::consumeText(data, 300);
        }
        cells << QStringLiteral("4999");
        // Row numbers start at 2 because the header is row 1.
        sheet.rows << platform::Sheet::Row{row + 2, cells, {}, {}};
    }
    const batch::Plan plan = batch::planBatch(sheet, imaging::FileType::Png);
    QSet<QString> seen;
    for (const batch::Job& job : plan.jobs) {
        if (!keepsThePromises(job.fileName, QStringLiteral(".png"))) {
            __builtin_trap();
        }
        // Names that differ only in case would collide on a case-insensitive filesystem, so
        // duplicates are looked for after case folding.
        const QString folded = job.fileName.toCaseFolded();
        if (seen.contains(folded)) {
            __builtin_trap();
        }
        seen.insert(folded);
    }
    return 0;
}
