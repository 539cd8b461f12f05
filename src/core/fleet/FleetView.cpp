/*
 * Turns each fleet State into its stored code, its display name and whether a person must look,
 * and back from a code. Both code directions walk one table, so a code written by stateCode is
 * read back by stateFromCode. printable cleans report text before it is shown: direction marks are
 * dropped and control characters become blanks.
 */
#include "core/fleet/FleetView.h"

#include <array>
#include <utility>

namespace fleet {

namespace {

// One entry per enumerator, eight in all. stateCode and stateFromCode both scan it in order, so a
// new state needs its code added here for both directions.
constexpr std::array<std::pair<State, QLatin1StringView>, 8> kCodes{{
    {State::Shown, QLatin1StringView("shown")},
    {State::Pending, QLatin1StringView("pending")},
    {State::Stale, QLatin1StringView("stale")},
    {State::Failed, QLatin1StringView("failed")},
    {State::Mismatch, QLatin1StringView("mismatch")},
    {State::Lost, QLatin1StringView("lost")},
    {State::Resting, QLatin1StringView("resting")},
    {State::Damaged, QLatin1StringView("damaged")},
}};

} // namespace

QString stateCode(State state)
{
    for (const auto& [known, code] : kCodes) {
        if (known == state) {
            return code;
        }
    }
    // A State outside the table gives an empty string.
    return {};
}

std::optional<State> stateFromCode(QStringView code)
{
    for (const auto& [known, name] : kCodes) {
        // The comparison is exact and case-sensitive: "Shown" or " shown" gives nullopt.
        if (name == code) {
            return known;
        }
    }
    return std::nullopt;
}

QString stateName(State state)
{
    switch (state) {
    case State::Shown:
        return QStringLiteral("已显示");
    case State::Pending:
        return QStringLiteral("待更新");
    case State::Stale:
        return QStringLiteral("未更新");
    case State::Failed:
        return QStringLiteral("失败");
    case State::Mismatch:
        return QStringLiteral("配置不符");
    case State::Lost:
        return QStringLiteral("失联");
    case State::Resting:
        return QStringLiteral("休息");
    case State::Damaged:
        return QStringLiteral("报告损坏");
    }
    // Reached only for a value outside the enumerators, such as an int cast to State.
    return {};
}

QString printable(const QString& text)
{
    QString shown;
    // Each character is either dropped or replaced by exactly one, so the result is never longer
    // than the input.
    shown.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool turning = (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069) || u == 0x200E ||
                             u == 0x200F || u == 0x061C;
        if (turning) {
            // Direction marks are left out rather than blanked, so no gap is left where they
            // stood.
            continue;
        }
        // C0 controls, DEL, the C1 range and the line and paragraph separators each become one
        // space: "a\tb\nc" gives "a b c".
        shown += (u < 0x20 || (u >= 0x7F && u < 0xA0) || u == 0x2028 || u == 0x2029) ? QChar(u' ') : c;
    }
    return shown;
}

bool needsPerson(State state)
{
    switch (state) {
    case State::Stale:
    case State::Failed:
    case State::Mismatch:
    case State::Lost:
    case State::Damaged:
        return true;
    case State::Shown:
    case State::Pending:
    case State::Resting:
        return false;
    }
    // Reached only for a value outside the enumerators.
    return false;
}

} // namespace fleet
