#pragma once

#include "core/pricecard/PriceCard.h"
#include "core/pricecard/SubsidyRules.h"

#include <QDateTime>
#include <QGroupBox>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QTabWidget;

// "促销与二维码": what the current page's price card shows beyond the price. Every field is
// optional and labelled; the instalments are chosen from the counts a shop offers. The fields are
// on tabs, so that the panel fits under the preview on a small screen: the promotion with its
// crossed-out price, the national subsidy, the gift and the instalments, the code, and the
// settings the checks of every card follow.
class PriceCardPanel : public QGroupBox {
    Q_OBJECT
public:
    explicit PriceCardPanel(QWidget* parent);

    pricecard::PriceCardFields fields() const;
    // Shows fields without saying they changed.
    void setFields(const pricecard::PriceCardFields& fields);

    QTabWidget* tabs() const { return m_tabs; }
    QLineEdit* originalPriceEdit() const { return m_originalPrice; }
    // 划线价说明: empty, 厂商建议零售价 or the shop's own words.
    QComboBox* struckBasisList() const { return m_struckBasis; }
    QLineEdit* promotionPriceEdit() const { return m_promotionPrice; }
    QLineEdit* wordingEdit() const { return m_wording; }
    QLineEdit* startEdit() const { return m_start; }
    QLineEdit* endEdit() const { return m_end; }
    QComboBox* subsidyList() const { return m_subsidy; }
    QLineEdit* merchantDiscountEdit() const { return m_merchantDiscount; }
    QComboBox* energyClassList() const { return m_energyClass; }
    QLineEdit* subsidyRateEdit() const { return m_subsidyRate; }
    QLineEdit* subsidyCapEdit() const { return m_subsidyCap; }
    QLineEdit* finalPriceEdit() const { return m_finalPrice; }
    QLineEdit* giftEdit() const { return m_gift; }
    QComboBox* instalmentsList() const { return m_instalments; }
    QLineEdit* instalmentFeeEdit() const { return m_instalmentFee; }
    QLineEdit* qrTextEdit() const { return m_qrText; }
    QLineEdit* qrCaptionEdit() const { return m_qrCaption; }
    // Under the dates: the promotion's window in full dates when a year was not written.
    QLabel* windowLabel() const { return m_window; }

    // The settings, for both pages and the batch alike; each is stored as it changes.
    QCheckBox* strictBox() const { return m_strict; }
    // The shop's subsidy rules file; empty: the built-in ones. Those it holds are in force for the
    // whole program once it is chosen, and from the start of the next run.
    QLineEdit* subsidyRulesEdit() const { return m_subsidyRules; }
    // Under the rules file: which rules hold.
    QLabel* subsidyRulesNote() const { return m_rulesNote; }

    // The moment the dates are read as of; the clock's by default.
    using Clock = std::function<QDateTime()>;
    void setClock(Clock clock);

Q_SIGNALS:
    void fieldsChanged();
    // The strict check or the subsidy rules changed: every card is checked anew.
    void checksChanged();

private:
    void changed();
    void showWindow();
    void showSubsidy();
    void showInstalments();
    // The rules the file chosen holds: the built-in ones where none is chosen or it cannot be used,
    // with why.
    struct RulesReading {
        pricecard::SubsidyRules rules;
        QString problem;
    };
    RulesReading readRules() const;
    void showRules();
    // Puts the rules chosen in force, and offers their categories; whether they differ from those
    // in force before.
    bool takeRules();
    void storeRules();

    QTabWidget* m_tabs = nullptr;
    QLineEdit* m_originalPrice = nullptr;
    QComboBox* m_struckBasis = nullptr;
    QLineEdit* m_promotionPrice = nullptr;
    QLineEdit* m_wording = nullptr;
    QLineEdit* m_start = nullptr;
    QLineEdit* m_end = nullptr;
    QComboBox* m_subsidy = nullptr;
    QLineEdit* m_merchantDiscount = nullptr;
    QComboBox* m_energyClass = nullptr;
    QLineEdit* m_subsidyRate = nullptr;
    QLineEdit* m_subsidyCap = nullptr;
    QLineEdit* m_finalPrice = nullptr;
    QLineEdit* m_gift = nullptr;
    QComboBox* m_instalments = nullptr;
    QLineEdit* m_instalmentFee = nullptr;
    QLineEdit* m_qrText = nullptr;
    QLineEdit* m_qrCaption = nullptr;
    QLabel* m_window = nullptr;
    QLabel* m_subsidyNote = nullptr;
    QCheckBox* m_strict = nullptr;
    QLineEdit* m_subsidyRules = nullptr;
    QLabel* m_rulesNote = nullptr;
    QString m_storedRules; // as last stored, so that an unchanged path says nothing
    Clock m_clock = &QDateTime::currentDateTime;
    bool m_quiet = false; // while fields are set from outside
};
