#pragma once

#include "core/pricecard/PriceCard.h"

#include <QDateTime>
#include <QGroupBox>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;

// "促销与二维码": what the current page's price card shows beyond the price. Every field is
// optional and labelled; the instalments are chosen from the counts a shop offers.
class PriceCardPanel : public QGroupBox {
    Q_OBJECT
public:
    explicit PriceCardPanel(QWidget* parent);

    pricecard::PriceCardFields fields() const;
    // Shows fields without saying they changed.
    void setFields(const pricecard::PriceCardFields& fields);

    QLineEdit* originalPriceEdit() const { return m_originalPrice; }
    QLineEdit* promotionPriceEdit() const { return m_promotionPrice; }
    QLineEdit* wordingEdit() const { return m_wording; }
    QLineEdit* startEdit() const { return m_start; }
    QLineEdit* endEdit() const { return m_end; }
    QComboBox* instalmentsList() const { return m_instalments; }
    QLineEdit* qrTextEdit() const { return m_qrText; }
    QLineEdit* qrCaptionEdit() const { return m_qrCaption; }
    // Under the dates: the promotion's window in full dates when a year was not written.
    QLabel* windowLabel() const { return m_window; }

    // The moment the dates are read as of; the clock's by default.
    using Clock = std::function<QDateTime()>;
    void setClock(Clock clock);

Q_SIGNALS:
    void fieldsChanged();

private:
    void showWindow();

    QLineEdit* m_originalPrice = nullptr;
    QLineEdit* m_promotionPrice = nullptr;
    QLineEdit* m_wording = nullptr;
    QLineEdit* m_start = nullptr;
    QLineEdit* m_end = nullptr;
    QComboBox* m_instalments = nullptr;
    QLineEdit* m_qrText = nullptr;
    QLineEdit* m_qrCaption = nullptr;
    QLabel* m_window = nullptr;
    Clock m_clock = &QDateTime::currentDateTime;
    bool m_quiet = false; // while fields are set from outside
};
