#include "gui/PriceCardPanel.h"

#include "core/page/FormLabels.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

#include <utility>

PriceCardPanel::PriceCardPanel(QWidget* parent)
    : QGroupBox(QStringLiteral("促销与二维码"), parent)
{
    setToolTip(QStringLiteral("都可不填。填了原价、促销价或促销语，并在促销开始和结束之间，壁纸上画划线价、"
                              "促销语和活动截止时间；划线价必须高于现价。"));
    auto* const form = new QFormLayout(this);
    form->setContentsMargins(8, 6, 8, 6);
    form->setVerticalSpacing(4);
    const auto edit = [&](QStringView label, const QString& hint, const QString& tip) {
        auto* const line = new QLineEdit(this);
        line->setPlaceholderText(hint);
        line->setToolTip(tip);
        line->setClearButtonEnabled(true);
        form->addRow(label.toString() + QStringLiteral("："), line);
        connect(line, &QLineEdit::textChanged, this, [this] {
            if (!m_quiet) {
                Q_EMIT fieldsChanged();
            }
        });
        return line;
    };
    m_originalPrice = edit(kOriginalPriceLabel, QStringLiteral("如 6499"),
                           QStringLiteral("促销前的价格，在价格旁划线显示；必须高于现价。"));
    m_promotionPrice = edit(kPromotionPriceLabel, QStringLiteral("如 4599"),
                            QStringLiteral("促销期间顾客实付的价格；没填原价时，原来的价格划线显示。"));
    m_wording = edit(kPromotionWordingLabel, QStringLiteral("如 国补到手价"),
                     QStringLiteral("写在价格上方，如“国补到手价”“限时特惠”。"));
    m_start = edit(kPromotionStartLabel, QStringLiteral("如 2026-12-20 或 12月20日 10:00"),
                   QStringLiteral("不填：已经开始。"));
    m_end = edit(kPromotionEndLabel, QStringLiteral("如 2026-12-31 20:00"),
                 QStringLiteral("不填：一直进行。只写日期时，到那天结束；价格下方写“活动截至…”。"
                                "没写年份时按离现在最近的那天算，结束不早于开始。"));
    // Its line is kept while it is empty, so that the panel does not grow under the window's
    // fixed height when a note comes.
    m_window = new QLabel(this);
    m_window->setEnabled(false); // a quiet note, greyed like the form's hints
    m_window->setMinimumHeight(m_window->fontMetrics().height());
    form->addRow(m_window);
    for (QLineEdit* const date : {m_start, m_end}) {
        connect(date, &QLineEdit::textChanged, this, &PriceCardPanel::showWindow);
    }
    m_instalments = new QComboBox(this);
    m_instalments->addItem(QStringLiteral("不分期"), QString());
    for (const int count : pricecard::kInstalmentCounts) {
        m_instalments->addItem(QStringLiteral("%1 期免息").arg(count), QString::number(count));
    }
    m_instalments->setToolTip(QStringLiteral("价格下方写每期金额，按分向上取整，各期加起来不少于价格。"));
    form->addRow(kInstalmentsLabel.toString() + QStringLiteral("："), m_instalments);
    connect(m_instalments, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_quiet) {
            Q_EMIT fieldsChanged();
        }
    });
    m_qrText =
        edit(kQrLabel, QStringLiteral("网址或文字"),
             QStringLiteral("画成二维码，如商品页面或门店微信的网址；最多 213 个字节（约 70 个汉字）。"));
    m_qrCaption = edit(kQrCaptionLabel, pricecard::kDefaultQrCaption.toString(),
                       QStringLiteral("写在二维码下面；不填时写“扫码了解详情”。"));
}

pricecard::PriceCardFields PriceCardPanel::fields() const
{
    pricecard::PriceCardFields fields;
    fields.originalPrice = m_originalPrice->text();
    fields.promotionPrice = m_promotionPrice->text();
    fields.promotionWording = m_wording->text();
    fields.start = m_start->text();
    fields.end = m_end->text();
    fields.instalments = m_instalments->currentData().toString();
    fields.qrText = m_qrText->text();
    fields.qrCaption = m_qrCaption->text();
    return fields;
}

void PriceCardPanel::setFields(const pricecard::PriceCardFields& fields)
{
    m_quiet = true;
    m_originalPrice->setText(fields.originalPrice);
    m_promotionPrice->setText(fields.promotionPrice);
    m_wording->setText(fields.promotionWording);
    m_start->setText(fields.start);
    m_end->setText(fields.end);
    m_instalments->setCurrentIndex(std::max(0, m_instalments->findData(fields.instalments.trimmed())));
    m_qrText->setText(fields.qrText);
    m_qrCaption->setText(fields.qrCaption);
    m_quiet = false;
}

void PriceCardPanel::setClock(Clock clock)
{
    m_clock = std::move(clock);
    showWindow();
}

void PriceCardPanel::showWindow()
{
    const QString window = pricecard::readPromotionWindow(m_start->text(), m_end->text(), m_clock()).text;
    m_window->setText(window.isEmpty() ? QString() : QStringLiteral("没写年份，读作：%1").arg(window));
}
