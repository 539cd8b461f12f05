/*
 * Builds a tabbed form of optional price card fields and keeps it and the program-wide checks up
 * to date. Every edit runs changed, which appends a mark to the title of each tab that holds text
 * and emits fieldsChanged unless m_quiet is set, as it is while setFields copies a PriceCardFields
 * in. showWindow, showSubsidy and showInstalments refresh notes, item texts and enabled states as
 * the fields they read change. The settings tab stores the strict check and the rules file path in
 * ProgramSettings; takeRules loads the rules chosen, falling back to the built-in ones, puts them
 * in force for the whole program and refills the subsidy list with their categories. checksChanged
 * is emitted when either setting changes what every card is checked against.
 */
#include "gui/PriceCardPanel.h"

#include "core/page/FormLabels.h"
#include "core/pricecard/SubsidyRules.h"
#include "core/system/ProgramSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabWidget>
#include <QVBoxLayout>

#include <utility>

namespace {

// A tab that holds something typed says so in its title, so that nothing is drawn unseen.
const QString kFilledMark = QStringLiteral(" •");

// The order matches the order in which the tabs are added below, so each name is the index
// setTabText and setTabToolTip need.
enum Tab { PromotionTab, SubsidyTab, GiftTab, QrTab, SettingsTab };

// Each call adds a new page with its own form; the rows added to the returned form appear on that
// tab.
QFormLayout* tabForm(QTabWidget* tabs, const QString& title)
{
    auto* const page = new QWidget(tabs);
    auto* const form = new QFormLayout(page);
    form->setContentsMargins(6, 6, 6, 4);
    form->setVerticalSpacing(4);
    tabs->addTab(page, title);
    return form;
}

} // namespace

PriceCardPanel::PriceCardPanel(QWidget* parent)
    : QGroupBox(QStringLiteral("促销与二维码"), parent)
{
    setToolTip(QStringLiteral("都可不填。填了原价、促销价或促销语，并在促销开始和结束之间，壁纸上画划线价、"
                              "促销语和活动截止时间；划线价必须高于现价。"));
    auto* const layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    m_tabs = new QTabWidget(this);
    m_tabs->setDocumentMode(true);
    m_tabs->setUsesScrollButtons(true);
    layout->addWidget(m_tabs);

    QFormLayout* form = tabForm(m_tabs, QStringLiteral("促销"));
    // Both helpers capture form by reference, so every row lands on the tab whose form was made
    // last.
    const auto edit = [&](QStringView label, const QString& hint, const QString& tip) {
        auto* const line = new QLineEdit(this);
        line->setPlaceholderText(hint);
        line->setToolTip(tip);
        line->setClearButtonEnabled(true);
        form->addRow(label.toString() + QStringLiteral("："), line);
        connect(line, &QLineEdit::textChanged, this, &PriceCardPanel::changed);
        return line;
    };
    // A list of the usual words that takes any other too.
    const auto choice = [&](QStringView label, const QStringList& items, const QString& hint,
                            const QString& tip) {
        auto* const list = new QComboBox(this);
        list->setEditable(true);
        // NoInsert keeps typed words out of the list, so the offered items stay fixed.
        list->setInsertPolicy(QComboBox::NoInsert);
        list->addItems(items);
        list->setEditText(QString());
        list->lineEdit()->setPlaceholderText(hint);
        list->lineEdit()->setClearButtonEnabled(true);
        list->setToolTip(tip);
        form->addRow(label.toString() + QStringLiteral("："), list);
        // editTextChanged also fires when an item is picked from the list, so a pick counts as an
        // edit too.
        connect(list, &QComboBox::editTextChanged, this, &PriceCardPanel::changed);
        return list;
    };

    m_originalPrice = edit(kOriginalPriceLabel, QStringLiteral("如 6499"),
                           QStringLiteral("促销前的价格，在价格旁划线显示；必须高于现价。"));
    m_struckBasis =
        choice(kStruckBasisLabel, {QString(), QStringLiteral("厂商建议零售价")},
               QStringLiteral("不填：近 7 天最低价；或写明依据"),
               QStringLiteral("划线价的依据，写在划线价旁。不填时划线价表示促销前 7 天内的最低成交价，"
                              "会按价格记录核对；可选“厂商建议零售价”，或写自己的说明，如"
                              "“12月1日至7日售价”。"));
    m_promotionPrice = edit(kPromotionPriceLabel, QStringLiteral("如 4599"),
                            QStringLiteral("促销期间顾客实付的价格；没填原价时，原来的价格划线显示。"));
    m_wording = edit(kPromotionWordingLabel, QStringLiteral("如 限时特惠"),
                     QStringLiteral("写在价格上方，如“限时特惠”。说到国补或补贴时，请在“国补”页填写补贴。"));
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
    // Both dates also reach changed through the edit helper; this second connection only rewrites
    // the note under them.
    for (QLineEdit* const date : {m_start, m_end}) {
        connect(date, &QLineEdit::textChanged, this, &PriceCardPanel::showWindow);
    }

    form = tabForm(m_tabs, QStringLiteral("国补"));
    m_subsidy =
        choice(kSubsidyLabel, {QString(), QStringLiteral("是")}, QStringLiteral("不参加；参加写 是 或品类"),
               QStringLiteral("这台机器参加以旧换新国家补贴时写“是”，或补贴规则里的品类。"
                              "壁纸上列出初始销售价格、商家优惠、国家补贴和到手价。"));
    m_merchantDiscount =
        edit(kMerchantDiscountLabel, QStringLiteral("如 300（元，不填：没有）"),
             QStringLiteral("商家自己让利的金额，从初始销售价格（价格栏）里减去，再算补贴。"));
    m_energyClass =
        choice(kEnergyClassLabel, {QString(), QStringLiteral("一级能效"), QStringLiteral("二级能效")},
               QStringLiteral("如 一级能效"),
               QStringLiteral("机器的能效等级，画在价签上；补贴规则按它判断能否补贴。"));
    m_subsidyRate = edit(kSubsidyRateLabel, QStringLiteral("不填：按补贴规则；如 15%"),
                         QStringLiteral("本地补贴比例和补贴规则不同时填写。"));
    m_subsidyCap = edit(kSubsidyCapLabel, QStringLiteral("不填：按补贴规则；如 1500"),
                        QStringLiteral("每台最多补贴多少元，和补贴规则不同时填写。"));
    m_finalPrice = edit(kFinalPriceLabel, QStringLiteral("不填：自动计算"),
                        QStringLiteral("自己算的到手价，会和按规则算出的核对，不一致时不生成；"
                                       "壁纸上画的是算出的到手价。"));
    m_subsidyNote = new QLabel(QStringLiteral("先在“国补”里写“是”或品类，再填其他几项。"), this);
    m_subsidyNote->setEnabled(false);
    form->addRow(m_subsidyNote);
    // Each amount re-runs showSubsidy on its own edits, so one left over after the subsidy was
    // cleared is disabled once it is emptied too.
    for (QLineEdit* const amount : {m_merchantDiscount, m_subsidyRate, m_subsidyCap, m_finalPrice}) {
        connect(amount, &QLineEdit::textChanged, this, &PriceCardPanel::showSubsidy);
    }
    connect(m_subsidy, &QComboBox::editTextChanged, this, &PriceCardPanel::showSubsidy);
    connect(m_energyClass, &QComboBox::editTextChanged, this, &PriceCardPanel::showSubsidy);

    form = tabForm(m_tabs, QStringLiteral("赠品与分期"));
    m_gift = edit(kGiftLabel, QStringLiteral("如 无线鼠标 ×1"),
                  QStringLiteral("赠品的名称和数量，画在价签上，如“无线鼠标 ×1”。"));
    m_instalments = new QComboBox(this);
    // The first item carries an empty count, so fields().instalments is empty when no instalments
    // are chosen.
    m_instalments->addItem(QStringLiteral("不分期"), QString());
    for (const int count : pricecard::kInstalmentCounts) {
        // The texts stay empty until showInstalments, first called at the end of the constructor,
        // writes them from the fee.
        m_instalments->addItem(QString(), QString::number(count));
    }
    m_instalments->setToolTip(QStringLiteral("价格下方写每期金额，按分向上取整，各期加起来不少于价格。"));
    form->addRow(kInstalmentsLabel.toString() + QStringLiteral("："), m_instalments);
    // Only changed is needed here, because the item texts depend on the fee alone.
    connect(m_instalments, &QComboBox::currentIndexChanged, this, &PriceCardPanel::changed);
    m_instalmentFee = edit(kInstalmentFeeLabel, QStringLiteral("不填或 0：免息；如 12.5（元/期）"),
                           QStringLiteral("每期的手续费（元）。有手续费时价签上写每期手续费和总手续费。"));
    connect(m_instalmentFee, &QLineEdit::textChanged, this, &PriceCardPanel::showInstalments);

    form = tabForm(m_tabs, QStringLiteral("二维码"));
    m_qrText =
        edit(kQrLabel, QStringLiteral("网址或文字"),
             QStringLiteral("画成二维码，如商品页面或门店微信的网址；最多 213 个字节（约 70 个汉字）。"));
    // The default caption is shown as the hint, since an empty caption prints it.
    m_qrCaption = edit(kQrCaptionLabel, pricecard::kDefaultQrCaption.toString(),
                       QStringLiteral("写在二维码下面；不填时写“扫码了解详情”。"));

    // Not the page's card: how every card is checked, here and in the batch.
    form = tabForm(m_tabs, QStringLiteral("设置"));
    m_tabs->setTabToolTip(SettingsTab, QStringLiteral("两个页面和批量生成共用的设置。"));
    const platform::ProgramSettings settings;
    m_strict = new QCheckBox(QStringLiteral("严格核对划线价"), this);
    m_strict->setToolTip(QStringLiteral("划线价没有写明说明、又查不到近 7 天的成交价或展示价可以核对时，"
                                        "不生成壁纸；不勾选时照常生成，并说明没有核对。"));
    // Checked before the toggled connection below, so loading the stored value neither writes it
    // back nor emits checksChanged.
    m_strict->setChecked(settings.flag(platform::Setting::StrictCheck));
    form->addRow(m_strict);
    // One line each, so that this tab is never what makes the panel taller.
    auto* const strictNote =
        new QLabel(QStringLiteral("没写说明、又查不到近 7 天价格的划线价不生成。"), this);
    strictNote->setEnabled(false);
    strictNote->setToolTip(m_strict->toolTip());
    form->addRow(strictNote);
    connect(m_strict, &QCheckBox::toggled, this, [this](bool strict) {
        platform::ProgramSettings().setValue(platform::Setting::StrictCheck, strict);
        Q_EMIT checksChanged();
    });
    m_subsidyRules = new QLineEdit(settings.text(platform::Setting::SubsidyRules), this);
    m_subsidyRules->setPlaceholderText(QStringLiteral("不填：内置的 2026 年规则"));
    m_subsidyRules->setToolTip(
        QStringLiteral("各地、各年的补贴比例、上限和品类不同：可以换成自己的补贴规则文件。"));
    m_subsidyRules->setClearButtonEnabled(true);
    // Kept trimmed, as storeRules compares it with the trimmed text to tell a new path.
    m_storedRules = m_subsidyRules->text().trimmed();
    auto* const rulesRow = new QWidget(this);
    auto* const rulesLayout = new QHBoxLayout(rulesRow);
    rulesLayout->setContentsMargins(0, 0, 0, 0);
    rulesLayout->addWidget(m_subsidyRules, 1);
    auto* const browse = new QPushButton(QStringLiteral("浏览…"), rulesRow);
    browse->setAutoDefault(false);
    rulesLayout->addWidget(browse);
    form->addRow(QStringLiteral("补贴规则文件："), rulesRow);
    // Makes the row's label belong to the edit rather than to the container that holds the edit
    // and the button.
    if (auto* const label = qobject_cast<QLabel*>(form->labelForField(rulesRow))) {
        label->setBuddy(m_subsidyRules);
    }
    m_rulesNote = new QLabel(this);
    form->addRow(m_rulesNote);
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString current = QDir::fromNativeSeparators(m_subsidyRules->text().trimmed());
        // The dialog opens in Documents when no file is named, otherwise in the named file's
        // folder.
        const QString start = current.isEmpty()
                                  ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
                                  : QFileInfo(current).absolutePath();
        const QString chosen = QFileDialog::getOpenFileName(this, QStringLiteral("选择补贴规则文件"), start);
        if (!chosen.isEmpty()) {
            // setText does not emit editingFinished, so storeRules is called directly; textChanged
            // still refreshes the note.
            m_subsidyRules->setText(QDir::toNativeSeparators(chosen));
            storeRules();
        }
    });
    // Each edit rereads the file to update the note; the rules are put in force only when editing
    // finishes.
    connect(m_subsidyRules, &QLineEdit::textChanged, this, &PriceCardPanel::showRules);
    connect(m_subsidyRules, &QLineEdit::editingFinished, this, &PriceCardPanel::storeRules);

    // Sets the first state: instalment texts, subsidy fields enabled or not, the rules note, and
    // the rules in force with their categories; this first takeRules emits nothing.
    showInstalments();
    showSubsidy();
    showRules();
    takeRules();
}

void PriceCardPanel::changed()
{
    // The titles follow what the tabs hold, whoever filled them.
    const auto mark = [this](int tab, const QString& title, bool filled) {
        m_tabs->setTabText(tab, filled ? title + kFilledMark : title);
    };
    // Texts of a tab are joined and trimmed before the test, so a field holding only spaces leaves
    // its tab unmarked.
    const pricecard::PriceCardFields now = fields();
    mark(PromotionTab, QStringLiteral("促销"),
         !(now.originalPrice + now.struckBasis + now.promotionPrice + now.promotionWording + now.start +
           now.end)
              .trimmed()
              .isEmpty());
    mark(SubsidyTab, QStringLiteral("国补"),
         !(now.subsidy + now.merchantDiscount + now.energyClass + now.subsidyRate + now.subsidyCap +
           now.finalPrice)
              .trimmed()
              .isEmpty());
    mark(GiftTab, QStringLiteral("赠品与分期"),
         !(now.gift + now.instalments + now.instalmentFee).trimmed().isEmpty());
    mark(QrTab, QStringLiteral("二维码"), !(now.qrText + now.qrCaption).trimmed().isEmpty());
    // Titles are always updated; only the signal waits for m_quiet.
    if (!m_quiet) {
        Q_EMIT fieldsChanged();
    }
}

pricecard::PriceCardFields PriceCardPanel::fields() const
{
    pricecard::PriceCardFields fields;
    fields.originalPrice = m_originalPrice->text();
    fields.promotionPrice = m_promotionPrice->text();
    fields.promotionWording = m_wording->text();
    fields.start = m_start->text();
    fields.end = m_end->text();
    // The item's data, not its shown text: an empty string or the count.
    fields.instalments = m_instalments->currentData().toString();
    fields.qrText = m_qrText->text();
    fields.qrCaption = m_qrCaption->text();
    // For these editable lists currentText is the edit text, so words typed in are taken as they
    // are.
    fields.struckBasis = m_struckBasis->currentText();
    fields.subsidy = m_subsidy->currentText();
    fields.merchantDiscount = m_merchantDiscount->text();
    fields.energyClass = m_energyClass->currentText();
    fields.subsidyRate = m_subsidyRate->text();
    fields.subsidyCap = m_subsidyCap->text();
    fields.finalPrice = m_finalPrice->text();
    fields.gift = m_gift->text();
    fields.instalmentFee = m_instalmentFee->text();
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
    // A count not offered makes findData return -1, which falls back to index 0, no instalments.
    m_instalments->setCurrentIndex(std::max(0, m_instalments->findData(fields.instalments.trimmed())));
    m_qrText->setText(fields.qrText);
    m_qrCaption->setText(fields.qrCaption);
    m_struckBasis->setEditText(fields.struckBasis);
    m_subsidy->setEditText(fields.subsidy);
    m_merchantDiscount->setText(fields.merchantDiscount);
    m_energyClass->setEditText(fields.energyClass);
    m_subsidyRate->setText(fields.subsidyRate);
    m_subsidyCap->setText(fields.subsidyCap);
    m_finalPrice->setText(fields.finalPrice);
    m_gift->setText(fields.gift);
    m_instalmentFee->setText(fields.instalmentFee);
    // setText emits nothing when the text is unchanged, so this explicit call makes sure the
    // titles match even then.
    changed(); // the tabs' titles
    m_quiet = false;
}

void PriceCardPanel::setClock(Clock clock)
{
    m_clock = std::move(clock);
    // The window is read again at once against the new moment.
    showWindow();
}

void PriceCardPanel::showWindow()
{
    const QString window = pricecard::readPromotionWindow(m_start->text(), m_end->text(), m_clock()).text;
    // An empty reading clears the note; its line keeps its height through the minimum height set
    // in the constructor.
    m_window->setText(window.isEmpty() ? QString() : QStringLiteral("没写年份，读作：%1").arg(window));
}

void PriceCardPanel::showSubsidy()
{
    // The subsidy's amounts open once the card takes part; one that holds a value stays open, so
    // that nothing drawn or refused is out of reach.
    const bool takesPart = !m_subsidy->currentText().trimmed().isEmpty();
    for (QLineEdit* const amount : {m_merchantDiscount, m_subsidyRate, m_subsidyCap, m_finalPrice}) {
        // For example, with the subsidy empty, a discount of 300 stays enabled while an empty rate
        // is disabled.
        amount->setEnabled(takesPart || !amount->text().trimmed().isEmpty());
    }
    // The energy class follows the same rule as the amounts.
    m_energyClass->setEnabled(takesPart || !m_energyClass->currentText().trimmed().isEmpty());
    m_subsidyNote->setVisible(!takesPart);
}

void PriceCardPanel::showInstalments()
{
    // "免息" only where no fee is written.
    const QString fee = m_instalmentFee->text().trimmed();
    bool number = false;
    const double perPeriod = fee.toDouble(&number);
    const bool free = fee.isEmpty() || (number && perPeriod == 0);
    // Index 0, no instalments, keeps its own text.
    for (int index = 1; index < m_instalments->count(); ++index) {
        const QString count = m_instalments->itemData(index).toString();
        m_instalments->setItemText(index, free ? QStringLiteral("%1 期免息").arg(count)
                                               : QStringLiteral("%1 期").arg(count));
    }
}

PriceCardPanel::RulesReading PriceCardPanel::readRules() const
{
    const QString path = QDir::fromNativeSeparators(m_subsidyRules->text().trimmed());
    if (path.isEmpty()) {
        // No path: the built-in rules with no problem.
        return {pricecard::builtInSubsidyRules(), {}};
    }
    pricecard::SubsidyRulesReading reading = pricecard::loadSubsidyRules(path);
    if (!reading.rules) {
        // A file that cannot be used falls back to the built-in rules and keeps the reason for the
        // note.
        return {pricecard::builtInSubsidyRules(), reading.problem};
    }
    return {std::move(*reading.rules), {}};
}

void PriceCardPanel::showRules()
{
    // One line, however long the path or the reason: both in full in its tip.
    const QString path = QDir::fromNativeSeparators(m_subsidyRules->text().trimmed());
    const RulesReading reading = readRules();
    m_rulesNote->setEnabled(!reading.problem.isEmpty()); // a problem in the form's own colour
    // The tip shows the path when the rules are used, the reason when not, and nothing when no
    // path is written.
    m_rulesNote->setToolTip(reading.problem.isEmpty() ? QDir::toNativeSeparators(path) : reading.problem);
    if (path.isEmpty()) {
        m_rulesNote->setText(QStringLiteral("用程序内置的国补规则（%1）。").arg(reading.rules.scope()));
    } else if (!QFileInfo(path).isFile()) {
        m_rulesNote->setText(QStringLiteral("找不到这个补贴规则文件，按内置的规则计算。"));
    } else if (!reading.problem.isEmpty()) {
        m_rulesNote->setText(QStringLiteral("这个文件用不了，按内置的规则计算。"));
    } else {
        m_rulesNote->setText(
            QStringLiteral("用“%1”（%2）。").arg(QFileInfo(path).fileName(), reading.rules.scope()));
    }
}

bool PriceCardPanel::takeRules()
{
    // The cards of both pages, the preview and the window's batch are read by them.
    RulesReading reading = readRules();
    // Compared with the rules in force program-wide, so reading the same file again reports no
    // change unless its content changed.
    const bool same = *pricecard::subsidyRulesInForce() == reading.rules;
    // The categories the rules have are offered; what is typed stays.
    const QString typed = m_subsidy->currentText();
    // Clearing and refilling the list changes its edit text and would run changed; the earlier
    // value is restored, so a call during setFields stays quiet.
    const bool quiet = std::exchange(m_quiet, true);
    m_subsidy->clear();
    m_subsidy->addItems({QString(), QStringLiteral("是")});
    for (const pricecard::SubsidyCategory& category : reading.rules.categories) {
        m_subsidy->addItem(category.name);
    }
    // clear empties the edit text, so what was typed is put back after the categories are added.
    m_subsidy->setEditText(typed);
    m_quiet = quiet;
    // The categories are refreshed even when the rules are the same.
    if (same) {
        return false;
    }
    pricecard::setSubsidyRulesInForce(std::move(reading.rules));
    return true;
}

void PriceCardPanel::storeRules()
{
    // The same path is read again: the shop may have changed the file since.
    const QString path = m_subsidyRules->text().trimmed();
    // Only a trimmed path that differs from the last stored one is written to the settings.
    const bool moved = path != m_storedRules;
    if (moved) {
        m_storedRules = path;
        platform::ProgramSettings().setValue(platform::Setting::SubsidyRules, path);
    }
    // takeRules is written first so it runs every time; a changed path alone would otherwise skip
    // loading the rules.
    if (takeRules() || moved) {
        Q_EMIT checksChanged();
    }
}
