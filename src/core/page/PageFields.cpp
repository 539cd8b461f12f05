/*
 * Lookups over kPageFields: the field a hardware kind fills, a page's row-filled fields in reading
 * order, and a kind's label.
 */
#include "core/page/PageFields.h"

#include <algorithm>

const PageField* hardwareField(platform::HardwareKind kind)
{
    const auto found = std::find_if(kPageFields.begin(), kPageFields.end(),
                                    [kind](const PageField& field) { return field.hardware == kind; });
    // The first entry in table order wins; a kind no entry carries gives null.
    return found == kPageFields.end() ? nullptr : &*found;
}

std::vector<FieldKey> formTextsInReadingOrder(Page page)
{
    std::vector<const PageField*> read;
    for (const PageField& field : kPageFields) {
        if (field.on(page).readAt >= 0) {
            read.push_back(&field);
        }
    }
    // The header's static_assert makes the readAt places 0 to n−1, each held once, so the sort has
    // no ties.
    std::sort(read.begin(), read.end(), [page](const PageField* a, const PageField* b) {
        return a->on(page).readAt < b->on(page).readAt;
    });
    std::vector<FieldKey> keys;
    keys.reserve(read.size());
    for (const PageField* const field : read) {
        keys.push_back(field->key);
    }
    return keys;
}

QString hardwareLabel(platform::HardwareKind kind)
{
    const PageField* const field = hardwareField(kind);
    // The desktop label is used even where the notebook differs: Cpu gives 处理器, not CPU.
    return field == nullptr ? QString() : field->desktop.label.toString();
}
