#pragma once

#include <QString>

// A record's text field holds at most this many UTF-16 units (260 with the terminator).
inline constexpr qsizetype kRecordTextLimit = 259;

// text cut to at most limit UTF-16 units, never between the two halves of a surrogate pair.
inline QString cutToUnits(QString text, qsizetype limit = kRecordTextLimit)
{
    if (text.size() > limit) {
        qsizetype keep = limit;
        if (keep > 0 && text.at(keep - 1).isHighSurrogate() && text.at(keep).isLowSurrogate()) {
            --keep;
        }
        text.truncate(keep);
    }
    return text;
}
