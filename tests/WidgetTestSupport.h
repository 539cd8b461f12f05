#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace testing {

// Runs inspect on the next modal window that opens, then lets it close.
inline void whenModalOpens(const std::function<void(QWidget*)>& inspect)
{
    QTimer::singleShot(0, qApp, [inspect] {
        QWidget* const modal = QApplication::activeModalWidget();
        if (modal != nullptr) {
            inspect(modal);
        }
    });
}

// The button of a dialog whose text, without its accelerator mark, starts with text.
inline QAbstractButton* buttonNamed(QWidget* box, const QString& text)
{
    for (QAbstractButton* const button : box->findChildren<QAbstractButton*>()) {
        if (button->text().remove(QLatin1Char('&')).startsWith(text)) {
            return button;
        }
    }
    return nullptr;
}

} // namespace testing
