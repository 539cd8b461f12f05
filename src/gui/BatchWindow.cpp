/*
 * Runs batch wallpaper generation from a sheet and exports a blank template sheet to fill in.
 * BatchSetupDialog gathers the sheet, worksheet, folder, file type, size, promotion moment and
 * checks, and stores most of them in ProgramSettings on accept. BatchCommands::run then shows
 * BatchProgressDialog, prepares the plan and makes the rows on worker threads through
 * runAwayFromTheWindow; progress comes back as queued calls, and Cancel only raises a stop flag
 * the work reads. BatchSummaryDialog finally reports totals and lists, with a button that opens
 * the output folder.
 */
#include "gui/BatchWindow.h"

#include "gui/SizeChooser.h"
#include "gui/pages/WallpaperPage.h"

#include "core/batch/Preparation.h"
#include "core/batch/TemplateSheet.h"
#include "core/imaging/FileTypes.h"
#include "core/pricecard/PriceCard.h"
#include "core/pricecard/SubsidyRules.h"
#include "core/sheet/Sheet.h"
#include "core/system/AtomicFile.h"
#include "core/system/ProgramSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QTextLayout>
#include <QThread>
#include <QVBoxLayout>
#include <QtMath>

#include <algorithm>
#include <functional>
#include <thread>

namespace {

// Caption of every message box this file shows.
const QString kCaption = QStringLiteral("Murello");

// "2026年12月20日 10:00", as the summary and the note under the time say a moment.
QString momentText(const QDateTime& at)
{
    // Month and day are not zero-padded but the time is: 2026-12-05 09:30 reads "2026年12月5日
    // 09:30".
    const QDate day = at.date();
    return QStringLiteral("%1年%2月%3日 %4")
        .arg(day.year())
        .arg(day.month())
        .arg(day.day())
        .arg(at.toString(QStringLiteral("HH:mm")));
}

QString picturesFolder()
{
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    // Falls back to the home folder when the pictures location is not an existing directory.
    return QFileInfo(pictures).isDir() ? pictures : QDir::homePath();
}

// A line edit with a button that fills it from a file dialog.
QWidget* withBrowseButton(QLineEdit* edit, const std::function<void()>& browse, QWidget* parent)
{
    auto* const row = new QWidget(parent);
    auto* const layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(edit, 1);
    auto* const button = new QPushButton(QStringLiteral("浏览…"), row);
    // Without this, a focused browse button would become the dialog's default and Enter would open
    // the file dialog instead of pressing the default button.
    button->setAutoDefault(false);
    // The connection is tied to row, so it ends when the row is destroyed.
    QObject::connect(button, &QPushButton::clicked, row, browse);
    layout->addWidget(button);
    return row;
}

// A list in the summary: its heading, and its lines to read and copy.
struct SummaryList {
    QString heading;
    QStringList lines;
    // Set on the list's text box: objectName lets the box be found by name, accessibleName is what
    // assistive tools announce for it.
    QString objectName;
    QString accessibleName;
};

// What a run made and what it could not, with the folder one click away. The rows not made, the
// rows made with a text that does not fit and what the sheet's columns gave to note each have a
// list of their own.
class BatchSummaryDialog : public QDialog {
public:
    // Lists with no lines are left out entirely, heading included; openFolder runs before the
    // dialog is accepted.
    BatchSummaryDialog(const QString& text, const QList<SummaryList>& lists, QWidget* parent,
                       const std::function<void()>& openFolder)
        : QDialog(parent)
    {
        setWindowTitle(QStringLiteral("批量生成"));
        auto* const layout = new QVBoxLayout(this);
        auto* const label = new QLabel(text, this);
        label->setWordWrap(true);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        layout->addWidget(label);
        for (const SummaryList& part : lists) {
            if (part.lines.isEmpty()) {
                continue;
            }
            auto* const heading = new QLabel(part.heading, this);
            heading->setWordWrap(true);
            auto* const list = new QPlainTextEdit(part.lines.join(QLatin1Char('\n')), this);
            list->setReadOnly(true);
            list->setObjectName(part.objectName);
            list->setAccessibleName(part.accessibleName);
            // Ties the heading to its list, so focusing by the heading lands in the list.
            heading->setBuddy(list);
            // As tall as its lines, up to seven; a longer list scrolls, or grows with the dialog. A
            // line is as tall as the fonts its characters come from make it, Chinese ones taller.
            qreal lineHeight = list->fontMetrics().lineSpacing();
            for (const QString& line : part.lines.mid(0, 7)) {
                QTextLayout measure(line, list->font());
                measure.beginLayout();
                QTextLine laidOut = measure.createLine();
                // A width no line reaches, so the text is measured unwrapped.
                laidOut.setLineWidth(1e6); // one line, as the list shows it
                lineHeight = std::max(lineHeight, laidOut.height());
                measure.endLayout();
            }
            const int lines = static_cast<int>(part.lines.size());
            // Room for two to seven lines plus the document margins and frame: three lines of 20
            // px with margin 4 and frame 1 give ceil(60 + 8) + 2 + 2 = 72; a single line still
            // gets room for two.
            const int height =
                qCeil(std::clamp(lines, 2, 7) * lineHeight + 2 * list->document()->documentMargin()) +
                2 * list->frameWidth() + 2;
            list->setMinimumSize(520, height);
            // Only a list that fits is capped; a longer one keeps seven lines as its minimum and
            // may grow with the dialog.
            if (lines <= 7) {
                list->setMaximumHeight(height);
            }
            layout->addWidget(heading);
            layout->addWidget(list);
        }
        auto* const buttons = new QDialogButtonBox(this);
        QPushButton* const open =
            buttons->addButton(QStringLiteral("打开文件夹(&O)"), QDialogButtonBox::ActionRole);
        QPushButton* const close = buttons->addButton(QStringLiteral("关闭"), QDialogButtonBox::RejectRole);
        // Close is the default, so Enter dismisses the summary rather than opening the folder.
        close->setDefault(true);
        // Accepting after openFolder closes the dialog, so one click both opens the folder and
        // ends exec().
        connect(open, &QPushButton::clicked, this, [this, openFolder] {
            openFolder();
            accept();
        });
        connect(close, &QPushButton::clicked, this, &QDialog::reject);
        layout->addWidget(buttons);
    }
};

} // namespace

// Starts from the choices saved in ProgramSettings by the last accepted run.
BatchSetupDialog::BatchSetupDialog(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("批量生成壁纸"));
    const platform::ProgramSettings settings;
    auto* const layout = new QVBoxLayout(this);
    auto* const intro = new QLabel(
        QStringLiteral("按表格的每一行生成一张壁纸。表格的标题行用窗口里的栏目名称作列名（上面可以有表头）；"
                       "可以先用“导出表格模板…”得到一份，用 Excel 或 WPS 填写。"),
        this);
    intro->setWordWrap(true);
    layout->addWidget(intro);

    auto* const form = new QFormLayout;
    m_sheet = new QLineEdit(settings.text(platform::Setting::BatchSheet), this);
    m_sheet->setPlaceholderText(QStringLiteral("Excel 工作簿（.xlsx）或 CSV 文件"));
    QWidget* const sheetRow = withBrowseButton(
        m_sheet,
        [this] {
            // Browsing starts in the folder of the sheet already typed, or in the pictures folder
            // when the field is empty.
            const QString start =
                m_sheet->text().isEmpty() ? picturesFolder() : QFileInfo(m_sheet->text()).absolutePath();
            const QString chosen =
                QFileDialog::getOpenFileName(this, QStringLiteral("选择表格"), start,
                                             QStringLiteral("表格 (*.xlsx *.csv *.txt);;所有文件 (*)"));
            if (!chosen.isEmpty()) {
                // Shown with native separators; sheetPath() turns them back into forward slashes.
                m_sheet->setText(QDir::toNativeSeparators(chosen));
            }
        },
        this);
    form->addRow(QStringLiteral("表格(&S)："), sheetRow);
    // The label of a row belongs to the row container; making the edit its buddy sends the label's
    // shortcut into the edit itself.
    auto* const sheetLabel = qobject_cast<QLabel*>(form->labelForField(sheetRow));
    if (sheetLabel != nullptr) {
        sheetLabel->setBuddy(m_sheet);
    }

    m_sheetName = new QComboBox(this);
    // The placeholder shows while no item is current, which listSheetNames sets when there are no
    // names.
    m_sheetName->setPlaceholderText(QStringLiteral("Excel 工作簿有几张工作表时在这里选择"));
    m_sheetName->setToolTip(QStringLiteral("按工作簿里的哪一张工作表生成壁纸；CSV 文件只有一张表，不用选。"));
    form->addRow(QStringLiteral("工作表(&W)："), m_sheetName);

    const QString folder = settings.text(platform::Setting::BatchFolder);
    m_folder = new QLineEdit(
        folder.isEmpty() ? QDir(picturesFolder()).filePath(QStringLiteral("壁纸")) : folder, this);
    QWidget* const folderRow = withBrowseButton(
        m_folder,
        [this] {
            const QString chosen = QFileDialog::getExistingDirectory(
                this, QStringLiteral("选择保存壁纸的文件夹"), m_folder->text());
            if (!chosen.isEmpty()) {
                m_folder->setText(QDir::toNativeSeparators(chosen));
            }
        },
        this);
    form->addRow(QStringLiteral("保存到(&O)："), folderRow);
    if (auto* const label = qobject_cast<QLabel*>(form->labelForField(folderRow))) {
        label->setBuddy(m_folder);
    }

    m_format = new QComboBox(this);
    for (const imaging::FileTypeEntry& type : imaging::kFileTypes) {
        // Each item's text is the type's filter and its data the FileType that format() reads
        // back.
        m_format->addItem(type.filter.toString(), QVariant::fromValue(type.type));
    }
    // A saved index out of range is clamped to the nearest existing item.
    m_format->setCurrentIndex(
        std::clamp(settings.number(platform::Setting::BatchFormat), 0, m_format->count() - 1));
    form->addRow(QStringLiteral("文件类型(&F)："), m_format);

    m_size = new SizeChooser(largestScreen(), this, platform::Setting::BatchSize);
    m_size->setAccessibleName(QStringLiteral("批量生成的壁纸尺寸"));
    m_size->setToolTip(QStringLiteral("每张壁纸的尺寸；表格里“尺寸”列填了的行按那一列。设计尺寸：台式机 "
                                      "1920×1080、笔记本 1920×1200。"));
    form->addRow(QStringLiteral("壁纸尺寸(&Z)："), m_size);

    m_at = new QLineEdit(settings.text(platform::Setting::BatchAt), this);
    m_at->setPlaceholderText(QStringLiteral("不填：现在；如 2026-12-20 10:00"));
    m_at->setToolTip(
        QStringLiteral("按这个时间判断促销是否进行中，可以提前做好下周的壁纸；不填时按开始生成的时间。"));
    m_at->setClearButtonEnabled(true);
    form->addRow(QStringLiteral("判断促销的时间(&T)："), m_at);
    m_atNote = new QLabel(this);
    // Disabled gives the greyed look of a hint; showAt enables it to show a problem in normal
    // colour.
    m_atNote->setEnabled(false); // a quiet note, greyed like the form's hints
    // Keeps one line of height reserved, so the form does not jump when a note appears or clears.
    m_atNote->setMinimumHeight(m_atNote->fontMetrics().height());
    // An empty label puts the note directly under the time field.
    form->addRow(QString(), m_atNote);
    layout->addLayout(form);

    m_overwrite = new QCheckBox(QStringLiteral("替换文件夹里已有的同名文件(&R)"), this);
    layout->addWidget(m_overwrite);
    // The window's choice to start with; changed here, it holds for this run only.
    m_shrink = new QCheckBox(QStringLiteral("自动缩小超长文字(&A)"), this);
    m_shrink->setToolTip(QStringLiteral("超出边框的文字缩小到放得下为止（最小到原来的 60%）。"
                                        "开始时和窗口里“自动缩小超长文字”的选择一样。"));
    // Starts from the window's ShrinkToFit; accept() does not store this box, so a change lasts
    // only for this run.
    m_shrink->setChecked(settings.flag(platform::Setting::ShrinkToFit));
    layout->addWidget(m_shrink);
    m_strict = new QCheckBox(QStringLiteral("严格核对划线价(&C)"), this);
    m_strict->setToolTip(QStringLiteral("划线价没有写明说明、又查不到近 7 天的成交价或展示价可以核对时，"
                                        "那一行不生成；不勾选时照常生成，并在结果里说明没有核对。"
                                        "和窗口里的设置是同一个。"));
    m_strict->setChecked(settings.flag(platform::Setting::StrictCheck));
    layout->addWidget(m_strict);
    // The rules are the window's: said here, changed there.
    const std::shared_ptr<const pricecard::SubsidyRules> rules = pricecard::subsidyRulesInForce();
    // Equal to the built-in rules, or no rules file recorded, shows （程序内置）; otherwise the recorded
    // file's name is shown.
    const bool builtIn = *rules == pricecard::builtInSubsidyRules();
    const QString rulesFile = QFileInfo(settings.text(platform::Setting::SubsidyRules)).fileName();
    m_rules = new QLabel(
        QStringLiteral("国补按 %1 的规则计算%2；要更换，请在“促销与二维码”的“设置”里选择补贴规则文件。")
            .arg(rules->scope(), builtIn || rulesFile.isEmpty() ? QStringLiteral("（程序内置）")
                                                                : QStringLiteral("（%1）").arg(rulesFile)),
        this);
    m_rules->setWordWrap(true);
    // Greyed as a hint, since the rules can only be changed in the window's settings.
    m_rules->setEnabled(false);
    layout->addWidget(m_rules);

    auto* const buttons = new QDialogButtonBox(this);
    m_start = buttons->addButton(QStringLiteral("开始生成"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    m_start->setDefault(true);
    // accepted reaches the overridden accept(), which checks the fields before closing.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    connect(m_sheet, &QLineEdit::textChanged, this, &BatchSetupDialog::updateStart);
    // Re-reads the worksheet names whenever the path text changes, so a typed path is looked at on
    // each edit.
    connect(m_sheet, &QLineEdit::textChanged, this, &BatchSetupDialog::listSheetNames);
    connect(m_folder, &QLineEdit::textChanged, this, &BatchSetupDialog::updateStart);
    connect(m_at, &QLineEdit::textChanged, this, &BatchSetupDialog::showAt);
    connect(m_at, &QLineEdit::textChanged, this, &BatchSetupDialog::updateStart);
    // Run once so the worksheet list, time note and Start button match the values loaded from
    // settings before the dialog shows.
    listSheetNames();
    showAt();
    updateStart();
    setMinimumWidth(560);
}

QString BatchSetupDialog::sheetPath() const
{
    // Trimmed and in forward-slash form, whatever separators the field shows.
    return QDir::fromNativeSeparators(m_sheet->text().trimmed());
}

QString BatchSetupDialog::sheetName() const
{
    // Empty when the combo is disabled, that is when the file has no worksheet names or only one.
    return m_sheetName->isEnabled() ? m_sheetName->currentText() : QString();
}

void BatchSetupDialog::listSheetNames()
{
    // A text file or a file not there yet has no sheets to choose from; one sheet, nothing to choose.
    const QString path = sheetPath();
    // Only an existing file is asked for its worksheet names.
    const QStringList names = QFileInfo(path).isFile() ? platform::sheetNames(path) : QStringList();
    m_sheetName->clear();
    m_sheetName->addItems(names);
    // The first sheet is preselected; with no names, -1 leaves the placeholder showing.
    m_sheetName->setCurrentIndex(names.isEmpty() ? -1 : 0);
    // Choosing is offered only when there are at least two sheets.
    m_sheetName->setEnabled(names.size() > 1);
}

QString BatchSetupDialog::folder() const
{
    return QDir::fromNativeSeparators(m_folder->text().trimmed());
}

imaging::FileType BatchSetupDialog::format() const
{
    // Reads back the FileType stored as item data when the combo was filled.
    return m_format->currentData().value<imaging::FileType>();
}

bool BatchSetupDialog::overwrite() const
{
    return m_overwrite->isChecked();
}

bool BatchSetupDialog::shrinkToFit() const
{
    return m_shrink->isChecked();
}

QSize BatchSetupDialog::wallpaperSize() const
{
    return m_size->chosenSize();
}

BatchSetupDialog::AtReading BatchSetupDialog::readAt() const
{
    // Read as the command line reads --at.
    const QString text = m_at->text().trimmed();
    if (text.isEmpty()) {
        // An empty field gives an invalid moment and no problem, which the rest of the dialog
        // treats as "now".
        return {};
    }
    // readMoment is given the current year as its second argument.
    const pricecard::MomentReading moment = pricecard::readMoment(text, QDate::currentDate().year());
    // Either a moment or the reason it could not be read, never both.
    return moment.at ? AtReading{*moment.at, {}} : AtReading{{}, moment.problem};
}

QDateTime BatchSetupDialog::asOf() const
{
    // Invalid both for an empty field and for text that could not be read.
    return readAt().at;
}

bool BatchSetupDialog::strict() const
{
    return m_strict->isChecked();
}

void BatchSetupDialog::showAt()
{
    const AtReading reading = readAt();
    m_atNote->setEnabled(!reading.problem.isEmpty()); // a problem in the form's own colour
    // Three states: a problem shown as is, a readable time echoed as read ("2026-12-20 10:00"
    // gives "读作：2026年12月20日 10:00"), or nothing for an empty field.
    m_atNote->setText(!reading.problem.isEmpty() ? reading.problem
                      : reading.at.isValid()     ? QStringLiteral("读作：%1").arg(momentText(reading.at))
                                                 : QString());
}

void BatchSetupDialog::updateStart()
{
    // Start needs a sheet path, a folder and either an empty or a readable time.
    m_start->setEnabled(!sheetPath().isEmpty() && !folder().isEmpty() && readAt().problem.isEmpty());
}

void BatchSetupDialog::accept()
{
    // The same rule as the Start button, checked again for any path that reaches accept().
    if (sheetPath().isEmpty() || folder().isEmpty() || !readAt().problem.isEmpty()) {
        return;
    }
    // Stores the sheet, folder, file type index, time text and strictness; overwrite and shrink
    // are not stored here.
    platform::ProgramSettings settings;
    settings.setValue(platform::Setting::BatchSheet, m_sheet->text().trimmed());
    settings.setValue(platform::Setting::BatchFolder, m_folder->text().trimmed());
    settings.setValue(platform::Setting::BatchFormat, m_format->currentIndex());
    settings.setValue(platform::Setting::BatchAt, m_at->text().trimmed());
    // Strictness goes to the same setting the window uses, so a change here is a change there.
    settings.setValue(platform::Setting::StrictCheck, m_strict->isChecked());
    QDialog::accept();
}

// The dialog opens in the sheet-reading state with a busy bar, through reading(0, 0).
BatchProgressDialog::BatchProgressDialog(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("正在批量生成"));
    auto* const layout = new QVBoxLayout(this);
    m_label = new QLabel(this);
    layout->addWidget(m_label);
    m_bar = new QProgressBar(this);
    layout->addWidget(m_bar);
    m_cancel = new QPushButton(QStringLiteral("取消"), this);
    // Goes to the overridden reject(), which asks the work to stop without closing.
    connect(m_cancel, &QPushButton::clicked, this, &BatchProgressDialog::reject);
    auto* const buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);
    setMinimumWidth(420);
    reading(0, 0);
}

void BatchProgressDialog::reading(int done, int total)
{
    // Once a stop is asked, the stopping message stays in place of later progress text.
    if (m_stop) {
        return;
    }
    if (total == 0) {
        // A range of 0 to 0 shows a busy bar.
        m_bar->setRange(0, 0); // how long the sheet is, is not known yet
        m_label->setText(done == 0 ? QStringLiteral("正在读取表格…")
                                   : QStringLiteral("正在读取表格：已读 %1 行…").arg(done));
        return;
    }
    m_bar->setRange(0, total);
    m_bar->setValue(done);
    m_bar->setFormat(QStringLiteral("%v / %m"));
    // With a total known, the bar counts checked rows: done 40 of 120 shows "40 / 120".
    m_label->setText(QStringLiteral("正在检查表格的第 %1 行，共 %2 行…").arg(done).arg(total));
}

void BatchProgressDialog::makingRows(int total)
{
    // Resets the counters and notes the start time used for the time-left estimate.
    m_total = total;
    m_done = 0;
    m_failed = 0;
    m_started = QDateTime::currentMSecsSinceEpoch();
    // At least 1 as the maximum, so an empty plan does not turn the bar back into a busy
    // indicator.
    m_bar->setRange(0, std::max(1, total));
    m_bar->setValue(0);
    m_bar->setFormat(QStringLiteral("%v / %m"));
    if (!m_stop) {
        m_label->setText(QStringLiteral("已处理 0 行，共 %1 行。").arg(total));
    }
}

void BatchProgressDialog::advance(bool made)
{
    // Counters and bar move even after a stop, so the bar keeps counting the rows that finish.
    ++m_done;
    m_failed += made ? 0 : 1;
    m_bar->setValue(m_done);
    if (m_stop) {
        return;
    }
    QString text = QStringLiteral("已处理 %1 行，共 %2 行").arg(m_done).arg(m_total);
    if (m_failed > 0) {
        text += QStringLiteral("，%1 行没有生成").arg(m_failed);
    }
    // The estimate is shown only between the first and the last row, from the milliseconds spent
    // so far.
    if (m_done > 0 && m_done < m_total) {
        const qint64 spent = QDateTime::currentMSecsSinceEpoch() - m_started;
        text += QStringLiteral("。剩余约 %1").arg(batch::timeLeftText(spent, m_done, m_total));
    }
    m_label->setText(text + QStringLiteral("。"));
}

// QDialog::reject is not called, so the dialog stays open; run() hides it once the work returns.
// The stop request is read through stopAsked() and stopFlag().
void BatchProgressDialog::reject()
{
    // The dialog closes when the files being written are whole.
    m_stop = true;
    m_cancel->setEnabled(false);
    m_label->setText(QStringLiteral("正在停止：等正在生成的文件写完…"));
}

namespace {

// Runs work on a thread of its own while this one goes on showing and answering the window; returns
// when the work is done.
void runAwayFromTheWindow(const std::function<void()>& work)
{
    // Runs on the calling thread, so the window keeps painting and taking clicks while the work
    // runs.
    QEventLoop loop;
    // The worker's queued quit is delivered by the loop even if the work finishes before exec()
    // starts; the jthread joins as it goes out of scope after the loop returns.
    const std::jthread worker([&] {
        work();
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
}

} // namespace

void BatchCommands::run(QWidget* parent)
{
    BatchSetupDialog setup(parent);
    if (setup.exec() != QDialog::Accepted) {
        return;
    }
    const QString folder = setup.folder();
    const QDateTime at = setup.asOf();
    // Checked as the window checks, strict as this run was asked to be.
    pricecard::PriceChecking checking = windowPriceChecking();
    checking.strict = setup.strict();
    BatchProgressDialog progress(parent);
    // Application-modal, so nothing else in the program can be used while the worker runs, though
    // events keep being processed.
    progress.setWindowModality(Qt::ApplicationModal);
    progress.show();

    // A long sheet takes a while to read and check: the window stays live, and Cancel stops it.
    batch::Preparation prepared;
    runAwayFromTheWindow([&] {
        // The progress callback runs on the worker thread: it posts reading() to the dialog's
        // thread with done and total copied, and returns false once Cancel is pressed to stop the
        // reading.
        prepared = batch::prepareBatch(
            setup.sheetPath(), setup.sheetName(), folder, setup.format(),
            [&progress](int done, int total) {
                QMetaObject::invokeMethod(
                    &progress, [&progress, done, total] { progress.reading(done, total); },
                    Qt::QueuedConnection);
                return !progress.stopAsked();
            },
            at, checking);
    });
    // What was posted to the dialog is shown before it goes.
    QCoreApplication::sendPostedEvents(&progress);
    // A cancel during reading ends the run before any wallpaper is made.
    if (prepared.stopped) {
        progress.hide();
        QMessageBox::information(parent, kCaption, QStringLiteral("已取消：没有生成壁纸。"));
        return;
    }
    // The plan could not be made; its error is shown as is.
    if (!prepared.ready()) {
        progress.hide();
        QMessageBox::warning(parent, kCaption, prepared.error);
        return;
    }
    const batch::Plan& plan = prepared.plan;

    batch::RunOptions options;
    options.folder = folder;
    options.format = setup.format();
    options.overwrite = setup.overwrite();
    options.shrinkToFit = setup.shrinkToFit();
    // One job per hardware thread, as Qt counts them.
    options.jobs = QThread::idealThreadCount();
    options.size = setup.wallpaperSize();
    // Sets the bar to the plan's row count and zeroes the counters before any row reports.
    progress.makingRows(static_cast<int>(plan.jobs.size()));
    batch::RunSummary run;
    // The rows are made off this thread; it only shows how far they are.
    runAwayFromTheWindow([&] {
        // Workers read the dialog's stop flag directly; each finished row posts advance() with its
        // made flag copied.
        run = batch::runBatch(plan.jobs, options, progress.stopFlag(),
                              [&progress](const batch::Job&, const batch::JobOutcome& outcome) {
                                  QMetaObject::invokeMethod(
                                      &progress, [&progress, made = outcome.made] { progress.advance(made); },
                                      Qt::QueuedConnection);
                              });
    });
    // Lets the last queued advance() calls land before the dialog is hidden.
    QCoreApplication::sendPostedEvents(&progress);
    progress.hide();

    const batch::Totals totals = batch::totalsOf(plan, run);
    // The folder shown absolute and with native separators, whatever form was typed.
    const QString shownFolder = QDir::toNativeSeparators(QDir(folder).absolutePath());
    QString text = QStringLiteral("生成了 %1 张壁纸，保存在 %2。").arg(totals.made).arg(shownFolder);
    // The moment line appears only when a promotion time was given.
    if (at.isValid()) {
        text += QStringLiteral("\n促销按 %1 判断。").arg(momentText(at));
    }
    if (totals.notStarted > 0) {
        text += QStringLiteral("\n已取消，还有 %1 行没有生成。").arg(totals.notStarted);
    }
    if (totals.existed > 0) {
        text += QStringLiteral("\n已有的文件没有替换；要替换，请勾选“替换文件夹里已有的同名文件”。");
    }
    // Three lists: rows not made, rows made with text that does not fit, and the sheet's notices;
    // the dialog drops any that are empty.
    const QList<SummaryList> lists{
        {QStringLiteral("%1 行没有生成：").arg(totals.failed), totals.problems, QStringLiteral("problems"),
         QStringLiteral("没有生成的行")},
        {QStringLiteral("%1 行有放不下的文字（已生成）：").arg(totals.overflowed), totals.overflows,
         QStringLiteral("overflows"), QStringLiteral("有放不下的文字的行")},
        {QStringLiteral("表格提示："), plan.notices, QStringLiteral("notices"), QStringLiteral("表格提示")},
    };
    // The folder is captured by value because the lambda is kept by the dialog and called on a
    // click.
    BatchSummaryDialog done(text, lists, parent, [this, folder] { m_services.openInViewer(folder); });
    done.exec();
}

void BatchCommands::exportTemplate(QWidget* parent)
{
    platform::ProgramSettings settings;
    QString folder = settings.text(platform::Setting::BatchTemplateFolder);
    // A missing or vanished saved folder falls back to the pictures folder.
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        folder = picturesFolder();
    }
    QFileDialog dialog(parent, QStringLiteral("导出表格模板"),
                       QDir(folder).filePath(QStringLiteral("价目表.csv")),
                       QStringLiteral("CSV 表格 (*.csv)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // A name typed without a suffix gets .csv appended.
    dialog.setDefaultSuffix(QStringLiteral("csv"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return;
    }
    const QString path = dialog.selectedFiles().constFirst();
    // The folder is remembered before writing, so it is kept even when the write fails.
    settings.setValue(platform::Setting::BatchTemplateFolder, QFileInfo(path).absolutePath());
    // The template, written as UTF-8 through an atomic write; any result other than SaveOk is
    // reported with saveErrorMessage.
    const int result = imaging::writeFileAtomically(path, batch::templateSheet(std::nullopt).toUtf8());
    if (result != imaging::SaveOk) {
        QMessageBox::warning(parent, kCaption, imaging::saveErrorMessage(result, path));
        return;
    }
    QMessageBox::information(parent, kCaption,
                             QStringLiteral("表格模板已保存为 %1。\n用 Excel 或 WPS 表格每行填写一台机器，"
                                            "再用“批量生成…”按它生成壁纸。")
                                 .arg(QDir::toNativeSeparators(path)));
}
