#pragma once

#include "core/page/Pages.h"

#include <QString>
#include <QStringView>

// A price as a person writes it, against what a page draws for it. A price on a display machine is
// a promise to a customer: it is drawn as written, or refused with the reason.
struct WrittenPrice {
    QString typed;   // the number as the page's field takes it: ASCII digits, a fraction only if drawn
    QString problem; // why it cannot be drawn as written; empty when it can
};

// Reads the forms people write a number in: groups of three split by "," "，" or blanks, a leading
// "¥" or "￥", a trailing "元" or "RMB", digits of any width. Anything else (groups split two
// ways, a value past 2147483647), or a number the page would draw otherwise (a fraction on the
// desktop page, which shows whole yuan; more than two decimals), is a problem that says the value
// as written: "“面议”不是价格", "台式机的价格是整数元，“5999.9”会写成 5999 元".
WrittenPrice readWrittenPrice(QStringView text, Page page);

// A price as readWrittenPrice types it ("5999", "5299.5"), in fen.
qint64 typedFen(QStringView typed);

// text with every decimal digit, of any width or script, as its ASCII digit: the one reading of
// digits every number field shares ("１２" is 12 wherever a number is typed).
QString withAsciiDigits(QStringView text);

// A line for the live preview when the page reads its price field otherwise than it is written:
// "价格：“5,999”读作 5 元"; empty when the field is empty or reads as written. The form keeps the
// page's own rule; this only says what it does.
QString priceReadingNote(QStringView fieldText, Page page);
