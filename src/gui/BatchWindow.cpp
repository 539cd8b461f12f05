#include "gui/BatchWindow.h"

#include "core/batch/Preparation.h"
#include "core/batch/TemplateSheet.h"
#include "core/imaging/ImageExport.h"
#include "core/system/ProgramSettings.h"

#include <QCheckBox>
#include <QComboBox>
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
#include <QThread>
#include <QVBoxLayout>

#include <thread>

namespace {

constexpr auto kSheetKey = "batch/sheet";
constexpr auto kFolderKey = "batch/folder";
constexpr auto kFormatKey = "batch/format";
constexpr auto kTemplateFolderKey = "batch/templateFolder";

const QString kCaption = QStringLiteral("Murello");

QString picturesFolder()
{
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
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
    button->setAutoDefault(false);
    QObject::connect(button, &QPushButton::clicked, row, browse);
    layout->addWidget(button);
    return row;
}

// What a run made and what it could not, with the folder one click away.
class BatchSummaryDialog : public QDialog {
public:
    BatchSummaryDialog(const QString& text, const QStringList& problems, QWidget* parent,
                       const std::function<void()>& openFolder)
        : QDialog(parent)
    {
        setWindowTitle(QStringLiteral("批量生成"));
        auto* const layout = new QVBoxLayout(this);
        auto* const label = new QLabel(text, this);
        label->setWordWrap(true);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        layout->addWidget(label);
        if (!problems.isEmpty()) {
            auto* const list = new QPlainTextEdit(problems.join(QLatin1Char('\n')), this);
            list->setReadOnly(true);
            list->setObjectName(QStringLiteral("problems"));
            list->setAccessibleName(QStringLiteral("没有生成的行"));
            list->setMinimumSize(520, 160);
            layout->addWidget(list);
        }
        auto* const buttons = new QDialogButtonBox(this);
        QPushButton* const open =
            buttons->addButton(QStringLiteral("打开文件夹(&O)"), QDialogButtonBox::ActionRole);
        QPushButton* const close = buttons->addButton(QStringLiteral("关闭"), QDialogButtonBox::RejectRole);
        close->setDefault(true);
        connect(open, &QPushButton::clicked, this, [this, openFolder] {
            openFolder();
            accept();
        });
        connect(close, &QPushButton::clicked, this, &QDialog::reject);
        layout->addWidget(buttons);
    }
};

} // namespace

BatchSetupDialog::BatchSetupDialog(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("批量生成壁纸"));
    const QSettings settings = platform::programSettings();
    auto* const layout = new QVBoxLayout(this);
    auto* const intro =
        new QLabel(QStringLiteral("按表格的每一行生成一张壁纸。表格的第一行是标题，列名用窗口里的栏目名称；"
                                  "可以先用“导出表格模板…”得到一份，用 Excel 或 WPS 填写。"),
                   this);
    intro->setWordWrap(true);
    layout->addWidget(intro);

    auto* const form = new QFormLayout;
    m_sheet = new QLineEdit(settings.value(QLatin1String(kSheetKey)).toString(), this);
    m_sheet->setPlaceholderText(QStringLiteral("Excel 工作簿（.xlsx）或 CSV 文件"));
    QWidget* const sheetRow = withBrowseButton(
        m_sheet,
        [this] {
            const QString start =
                m_sheet->text().isEmpty() ? picturesFolder() : QFileInfo(m_sheet->text()).absolutePath();
            const QString chosen =
                QFileDialog::getOpenFileName(this, QStringLiteral("选择表格"), start,
                                             QStringLiteral("表格 (*.xlsx *.csv *.txt);;所有文件 (*)"));
            if (!chosen.isEmpty()) {
                m_sheet->setText(QDir::toNativeSeparators(chosen));
            }
        },
        this);
    form->addRow(QStringLiteral("表格(&S)："), sheetRow);
    auto* const sheetLabel = qobject_cast<QLabel*>(form->labelForField(sheetRow));
    if (sheetLabel != nullptr) {
        sheetLabel->setBuddy(m_sheet);
    }

    const QString folder = settings.value(QLatin1String(kFolderKey)).toString();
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
        m_format->addItem(type.filter.toString(), QVariant::fromValue(type.type));
    }
    m_format->setCurrentIndex(
        std::clamp(settings.value(QLatin1String(kFormatKey), 0).toInt(), 0, m_format->count() - 1));
    form->addRow(QStringLiteral("文件类型(&F)："), m_format);
    layout->addLayout(form);

    m_overwrite = new QCheckBox(QStringLiteral("替换文件夹里已有的同名文件(&R)"), this);
    layout->addWidget(m_overwrite);

    auto* const buttons = new QDialogButtonBox(this);
    m_start = buttons->addButton(QStringLiteral("开始生成"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    m_start->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    connect(m_sheet, &QLineEdit::textChanged, this, &BatchSetupDialog::updateStart);
    connect(m_folder, &QLineEdit::textChanged, this, &BatchSetupDialog::updateStart);
    updateStart();
    setMinimumWidth(560);
}

QString BatchSetupDialog::sheetPath() const
{
    return QDir::fromNativeSeparators(m_sheet->text().trimmed());
}

QString BatchSetupDialog::folder() const
{
    return QDir::fromNativeSeparators(m_folder->text().trimmed());
}

imaging::FileType BatchSetupDialog::format() const
{
    return m_format->currentData().value<imaging::FileType>();
}

bool BatchSetupDialog::overwrite() const
{
    return m_overwrite->isChecked();
}

void BatchSetupDialog::updateStart()
{
    m_start->setEnabled(!sheetPath().isEmpty() && !folder().isEmpty());
}

void BatchSetupDialog::accept()
{
    if (sheetPath().isEmpty() || folder().isEmpty()) {
        return;
    }
    QSettings settings = platform::programSettings();
    settings.setValue(QLatin1String(kSheetKey), m_sheet->text().trimmed());
    settings.setValue(QLatin1String(kFolderKey), m_folder->text().trimmed());
    settings.setValue(QLatin1String(kFormatKey), m_format->currentIndex());
    QDialog::accept();
}

BatchProgressDialog::BatchProgressDialog(int total, QWidget* parent)
    : QDialog(parent)
    , m_total(total)
    , m_started(QDateTime::currentMSecsSinceEpoch())
{
    setWindowTitle(QStringLiteral("正在批量生成"));
    auto* const layout = new QVBoxLayout(this);
    m_label = new QLabel(this);
    layout->addWidget(m_label);
    m_bar = new QProgressBar(this);
    m_bar->setRange(0, std::max(1, total));
    m_bar->setValue(0);
    m_bar->setFormat(QStringLiteral("%v / %m"));
    layout->addWidget(m_bar);
    m_cancel = new QPushButton(QStringLiteral("取消"), this);
    connect(m_cancel, &QPushButton::clicked, this, &BatchProgressDialog::reject);
    auto* const buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);
    setMinimumWidth(420);
    m_label->setText(QStringLiteral("已处理 0 行，共 %1 行。").arg(total));
}

void BatchProgressDialog::advance(bool made)
{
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
    if (m_done > 0 && m_done < m_total) {
        const qint64 spent = QDateTime::currentMSecsSinceEpoch() - m_started;
        text += QStringLiteral("。剩余约 %1").arg(batch::timeLeftText(spent, m_done, m_total));
    }
    m_label->setText(text + QStringLiteral("。"));
}

void BatchProgressDialog::reject()
{
    // The dialog closes when the files being written are whole.
    m_stop = true;
    m_cancel->setEnabled(false);
    m_label->setText(QStringLiteral("正在停止：等正在生成的文件写完…"));
}

void BatchCommands::run(QWidget* parent)
{
    BatchSetupDialog setup(parent);
    if (setup.exec() != QDialog::Accepted) {
        return;
    }
    const QString folder = setup.folder();
    const batch::Preparation prepared =
        batch::prepareBatch(setup.sheetPath(), QString(), folder, setup.format());
    if (!prepared.ready()) {
        QMessageBox::warning(parent, kCaption, prepared.error);
        return;
    }
    const batch::Plan& plan = prepared.plan;

    batch::RunOptions options;
    options.folder = folder;
    options.format = setup.format();
    options.overwrite = setup.overwrite();
    options.jobs = QThread::idealThreadCount();
    BatchProgressDialog progress(static_cast<int>(plan.jobs.size()), parent);
    progress.setWindowModality(Qt::ApplicationModal);
    progress.show();
    QEventLoop loop;
    batch::RunSummary run;
    {
        // The rows are made off this thread; it only shows how far they are.
        const std::jthread worker([&] {
            run = batch::runBatch(plan.jobs, options, progress.stopFlag(),
                                  [&progress](const batch::Job&, const batch::JobOutcome& outcome) {
                                      QMetaObject::invokeMethod(
                                          &progress,
                                          [&progress, made = outcome.made] { progress.advance(made); },
                                          Qt::QueuedConnection);
                                  });
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        });
        loop.exec();
    }
    progress.hide();

    const batch::Totals totals = batch::totalsOf(plan, run);
    const QString shownFolder = QDir::toNativeSeparators(QDir(folder).absolutePath());
    QString text = QStringLiteral("生成了 %1 张壁纸，保存在 %2。").arg(totals.made).arg(shownFolder);
    if (totals.failed > 0) {
        text += QStringLiteral("\n%1 行没有生成：").arg(totals.failed);
    }
    if (totals.notStarted > 0) {
        text += QStringLiteral("\n已取消，还有 %1 行没有生成。").arg(totals.notStarted);
    }
    if (totals.existed > 0) {
        text += QStringLiteral("\n已有的文件没有替换；要替换，请勾选“替换文件夹里已有的同名文件”。");
    }
    BatchSummaryDialog done(text, plan.notices + totals.problems, parent,
                            [this, folder] { m_services.openInViewer(folder); });
    done.exec();
}

void BatchCommands::exportTemplate(QWidget* parent)
{
    QSettings settings = platform::programSettings();
    QString folder = settings.value(QLatin1String(kTemplateFolderKey)).toString();
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        folder = picturesFolder();
    }
    QFileDialog dialog(parent, QStringLiteral("导出表格模板"),
                       QDir(folder).filePath(QStringLiteral("价目表.csv")),
                       QStringLiteral("CSV 表格 (*.csv)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("csv"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return;
    }
    const QString path = dialog.selectedFiles().constFirst();
    settings.setValue(QLatin1String(kTemplateFolderKey), QFileInfo(path).absolutePath());
    const int result = imaging::writeFileAtomically(path, batch::templateSheet(std::nullopt).toUtf8());
    if (result != imaging::SaveOk) {
        QMessageBox::warning(parent, kCaption, imaging::saveErrorMessage(result));
        return;
    }
    QMessageBox::information(parent, kCaption,
                             QStringLiteral("表格模板已保存为 %1。\n用 Excel 或 WPS 表格每行填写一台机器，"
                                            "再用“批量生成…”按它生成壁纸。")
                                 .arg(QDir::toNativeSeparators(path)));
}
