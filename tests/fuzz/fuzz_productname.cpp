// The product name joins and cuts two fields of any content and length.
#include "FuzzSupport.h"
#include "core/page/RecordText.h"
#include "core/wallpaper/DesktopWallpaper.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    FuzzedDataProvider data(bytes, size);
    const QString series = fuzzing::consumeText(data, 400);
    const QString model = fuzzing::consumeText(data, 400);
    const QString name = BuildProductName(series, model);
    if (name.size() > 259 || name.contains(QLatin1Char('-'))) {
        __builtin_trap();
    }
    // The name is a prefix of the joined fields as a record holds them: each field and the whole
    // cut to 259 units, never between the halves of a surrogate pair.
    const QString joined = cutToUnits(cutToUnits(series) + QLatin1Char(' ') + cutToUnits(model));
    if (!joined.startsWith(name)) {
        __builtin_trap();
    }
    if (name.size() == joined.size() && name.size() == 259 && name.back().isHighSurrogate() &&
        (cutToUnits(series) + QLatin1Char(' ') + cutToUnits(model)).at(259).isLowSurrogate()) {
        __builtin_trap();
    }
    return 0;
}
