#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

// A field's text as it may be drawn. Characters that move or hide what is drawn (control
// characters, the marks that turn a text's direction round: "i5\u202e-12400" shows as "i500421-")
// are refused, as nobody can see what to fix; the few a person cannot see and that change nothing
// drawn (a zero-width space, a word joiner, a byte order mark, a line break at the end) are taken
// out with a note. A text without any of them comes back as it is.
struct DrawableText {
    QString text;      // the text without what was taken out
    QStringList notes; // "CPU：去掉了看不见的字符 U+200B"
    QString problem; // "CPU：含有看不见的控制字符 U+202E，请删除后重新输入"; empty: it can be drawn
};

// text of the field labelled field; the messages start with "field：" unless field is empty.
DrawableText checkDrawableText(const QString& text, QStringView field);
