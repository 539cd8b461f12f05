#include "core/page/PageFields.h"

#include <algorithm>

const PageField* hardwareField(platform::HardwareKind kind)
{
    const auto found = std::find_if(kPageFields.begin(), kPageFields.end(),
                                    [kind](const PageField& field) { return field.hardware == kind; });
    return found == kPageFields.end() ? nullptr : &*found;
}

QString hardwareLabel(platform::HardwareKind kind)
{
    const PageField* const field = hardwareField(kind);
    return field == nullptr ? QString() : field->desktop.label.toString();
}
