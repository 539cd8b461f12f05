#pragma once

#include <QString>
#include <QStringView>

// What each page reads in its price field and draws for it.

// The price field as a whole number: leading white space, an optional sign, then decimal digits of
// any script (full-width ones too) up to the first other character; 0 without digits; values
// beyond the 32-bit range give the nearest limit.
int parseDesktopPrice(QStringView text);

// "4999元".
QString desktopPriceText(int price);

// The price field as a number: leading white space, then the longest decimal number there (sign,
// ASCII digits, "." and an exponent after e, E, d or D); 0 without one. Narrowed to single precision.
float parseNotebookPrice(QStringView text);

// Two decimals when the price has a positive fraction, else the whole number; then "元".
QString notebookPriceText(float price);
