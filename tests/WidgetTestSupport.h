#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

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

// Answers the modal windows that open one after another, each with the next of answers, for as
// long as the timer returned lives.
inline std::unique_ptr<QTimer> answerModalsInTurn(QList<std::function<void(QWidget*)>> answers)
{
    auto timer = std::make_unique<QTimer>();
    timer->setInterval(10);
    QObject::connect(
        timer.get(), &QTimer::timeout,
        [answers = std::move(answers), last = QPointer<QWidget>(), next = qsizetype(0)]() mutable {
            QWidget* const modal = QApplication::activeModalWidget();
            if (modal == nullptr || modal == last || next >= answers.size()) {
                return;
            }
            last = modal;
            answers[next++](modal);
        });
    timer->start();
    return timer;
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
