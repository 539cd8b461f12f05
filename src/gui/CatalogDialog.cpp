/*
 * Lets the user edit a working copy of the notebook catalog while every change shows at once in
 * the main window. The constructor copies the catalog in force into m_original and m_draft.
 * Selection, field edits, add, remove, move, import and the built-in button all change m_draft,
 * then go through refreshList, showModel or edited, which check the draft with checkDraft and push
 * it with putInForce (setCatalogInForce plus catalogChanged). Save writes the draft as the stored
 * catalog; Cancel puts m_original back in force. m_showing keeps edited from copying fields back
 * while showModel is filling them.
 */
#include "gui/CatalogDialog.h"

#include "core/system/AtomicFile.h"
#include "core/wallpaper/NotebookWallpaper.h"
#include "core/wallpaper/OutputFlow.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr auto kCaption = "Murello";

// A note in red when it asks for a change, else quiet grey.
void setWarning(QLabel* label, bool warning)
{
    // The placeholder role gives the grey; the style sheet overrides it with red only when
    // warning, and an empty sheet lets the grey show again.
    label->setForegroundRole(QPalette::PlaceholderText);
    label->setStyleSheet(warning ? QStringLiteral("color: #c0392b;") : QString());
}

} // namespace

// m_original is declared before m_draft, so it is already built when m_draft is copied from it.
CatalogDialog::CatalogDialog(int shown, QWidget* parent)
    : QDialog(parent)
    , m_original(*catalog::catalogInForce())
    , m_draft(m_original)
{
    setWindowTitle(QStringLiteral("型号库"));

    auto* const listLabel = new QLabel(QStringLiteral("型号(&L)："), this);
    m_list = new QListWidget(this);
    listLabel->setBuddy(m_list);
    m_list->setMinimumWidth(300);
    auto* const add = new QPushButton(QStringLiteral("添加(&A)"), this);
    m_remove = new QPushButton(QStringLiteral("删除(&D)"), this);
    m_up = new QPushButton(QStringLiteral("上移(&U)"), this);
    m_down = new QPushButton(QStringLiteral("下移(&W)"), this);
    auto* const listButtons = new QHBoxLayout;
    // With auto-default off, Enter typed in a field does not press the focused list button.
    for (QPushButton* const button : {add, m_remove, m_up, m_down}) {
        button->setAutoDefault(false);
        listButtons->addWidget(button);
    }
    auto* const left = new QVBoxLayout;
    left->addWidget(listLabel);
    left->addWidget(m_list, 1);
    left->addLayout(listButtons);

    auto* const form = new QFormLayout;
    m_name = new QLineEdit(this);
    form->addRow(QStringLiteral("型号名称(&N)："), m_name);
    // One edit and one note below it for each selection point. The same number fills both %1 of
    // the label, so point 0 reads "卖点1(&1)：" and Alt+1 reaches its edit.
    for (std::size_t point = 0; point < m_points.size(); ++point) {
        m_points[point] = new QLineEdit(this);
        m_points[point]->setMinimumWidth(420);
        m_pointNotes[point] = new QLabel(this);
        m_pointNotes[point]->setWordWrap(true);
        auto* const column = new QVBoxLayout;
        column->setSpacing(2);
        column->addWidget(m_points[point]);
        column->addWidget(m_pointNotes[point]);
        auto* const label = new QLabel(QStringLiteral("卖点%1(&%1)：").arg(point + 1), this);
        label->setBuddy(m_points[point]);
        form->addRow(label, column);
    }
    auto* const hint = new QLabel(
        QStringLiteral("每个型号三条卖点，每条不超过 %1 个字，印在笔记本壁纸下方的三张卡片上。"
                       "改动会马上显示在主窗口的预览里；点“保存”后笔记本页和批量生成都用这个型号库。")
            .arg(catalog::kMaxPointLength),
        this);
    hint->setWordWrap(true);
    hint->setForegroundRole(QPalette::PlaceholderText);
    m_problems = new QLabel(this);
    m_problems->setWordWrap(true);
    m_problems->setTextInteractionFlags(Qt::TextSelectableByMouse);
    setWarning(m_problems, true);
    auto* const right = new QVBoxLayout;
    right->addLayout(form);
    right->addWidget(hint);
    right->addStretch(1);
    right->addWidget(m_problems);

    auto* const columns = new QHBoxLayout;
    columns->addLayout(left, 2);
    columns->addLayout(right, 3);

    auto* const import = new QPushButton(QStringLiteral("导入(&I)…"), this);
    import->setToolTip(
        QStringLiteral("从表格（.xlsx 或 .csv，列为 型号、卖点1、卖点2、卖点3）读入整个型号库。"));
    auto* const exportTo = new QPushButton(QStringLiteral("导出(&E)…"), this);
    exportTo->setToolTip(QStringLiteral("把这里的型号库写成表格，可以在 Excel 或 WPS 里修改后再导入。"));
    auto* const builtIn = new QPushButton(QStringLiteral("恢复内置型号库(&B)"), this);
    auto* const buttons = new QDialogButtonBox(this);
    m_save = buttons->addButton(QStringLiteral("保存(&S)"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    auto* const bottom = new QHBoxLayout;
    for (QPushButton* const button : {import, exportTo, builtIn}) {
        button->setAutoDefault(false);
        bottom->addWidget(button);
    }
    bottom->addStretch(1);
    bottom->addWidget(buttons);

    auto* const layout = new QVBoxLayout(this);
    layout->addLayout(columns, 1);
    layout->addLayout(bottom);

    // Moving through the list also puts the draft in force, so catalogChanged carries the new row
    // and the preview follows the model being edited.
    connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) {
        showModel(row);
        putInForce();
    });
    connect(m_name, &QLineEdit::textEdited, this, &CatalogDialog::edited);
    for (QLineEdit* const point : m_points) {
        connect(point, &QLineEdit::textEdited, this, &CatalogDialog::edited);
    }
    // The new name starts at the model count plus one and moves up until no model has it. With two
    // models, one already named "新型号 3", it tries 3 and then takes "新型号 4". It is inserted after
    // the current row, or at row 0 when nothing is selected (currentRow -1).
    connect(add, &QPushButton::clicked, this, [this] {
        int number = int(m_draft.models.size()) + 1;
        const auto taken = [this](const QString& name) {
            return std::any_of(m_draft.models.begin(), m_draft.models.end(),
                               [&](const catalog::Model& model) { return model.name == name; });
        };
        while (taken(QStringLiteral("新型号 %1").arg(number))) {
            ++number;
        }
        const int row = m_list->currentRow() + 1;
        m_draft.models.insert(m_draft.models.begin() + row, {QStringLiteral("新型号 %1").arg(number), {}});
        refreshList(row);
        m_name->setFocus();
        m_name->selectAll();
    });
    // After an erase, the same index stays selected, or the last one. When the list becomes empty,
    // min(row, -1) gives -1 and showModel disables the fields.
    connect(m_remove, &QPushButton::clicked, this, [this] {
        const int row = m_list->currentRow();
        if (row < 0) {
            return;
        }
        m_draft.models.erase(m_draft.models.begin() + row);
        refreshList(std::min(row, int(m_draft.models.size()) - 1));
    });
    // Swaps the current model with its neighbour. A move past either end does nothing, which is
    // also why the buttons are disabled at the ends.
    const auto move = [this](int by) {
        const int row = m_list->currentRow();
        const int to = row + by;
        if (row < 0 || to < 0 || to >= int(m_draft.models.size())) {
            return;
        }
        std::swap(m_draft.models[std::size_t(row)], m_draft.models[std::size_t(to)]);
        refreshList(to);
    };
    connect(m_up, &QPushButton::clicked, this, [move] { move(-1); });
    connect(m_down, &QPushButton::clicked, this, [move] { move(1); });
    connect(import, &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("导入型号库"), QString(),
                                                          QStringLiteral("表格 (*.xlsx *.csv *.txt)"));
        if (!path.isEmpty()) {
            importFile(path);
        }
    });
    connect(exportTo, &QPushButton::clicked, this, [this] {
        QString filter;
        const QString path =
            QFileDialog::getSaveFileName(this, QStringLiteral("导出型号库"), QStringLiteral("型号库.xlsx"),
                                         QStringLiteral("Excel 工作簿 (*.xlsx);;CSV 表格 (*.csv)"), &filter);
        if (path.isEmpty()) {
            return;
        }
        // On failure only a warning is shown; the draft is not changed.
        if (const int saved = catalog::exportCatalog(path, m_draft); saved != imaging::SaveOk) {
            QMessageBox::warning(this, QLatin1String(kCaption), imaging::saveErrorMessage(saved, path));
        }
    });
    // Replaces the whole draft. It is put in force at once but written only by Save.
    connect(builtIn, &QPushButton::clicked, this, [this] {
        m_draft = catalog::builtInCatalog();
        refreshList(0);
    });
    connect(buttons, &QDialogButtonBox::accepted, this, &CatalogDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CatalogDialog::reject);

    // Clamps the requested row into the list's range. For an empty catalog, max(0, -1) gives the
    // range 0..0. refreshList reads the row back from the list, so no model is shown in that case.
    refreshList(std::clamp(shown, 0, std::max(0, int(m_draft.models.size()) - 1)));
}

CatalogDialog::~CatalogDialog() = default;

int CatalogDialog::currentModel() const
{
    return m_list->currentRow();
}

bool CatalogDialog::importFile(const QString& path)
{
    // A refused file leaves the draft untouched and lists at most 15 problems, followed by a
    // count. With 20 problems, 15 lines are shown and then "……还有 5 处". An accepted file replaces
    // the whole draft and selects its first row.
    const catalog::CatalogReading reading = catalog::readCatalogFile(path);
    if (!reading.catalog) {
        QStringList said = reading.problems.mid(0, 15);
        if (reading.problems.size() > said.size()) {
            said << QStringLiteral("……还有 %1 处").arg(reading.problems.size() - said.size());
        }
        QMessageBox::warning(
            this, QLatin1String(kCaption),
            QStringLiteral("没有导入“%1”，型号库不变：\n%2").arg(path, said.join(QLatin1Char('\n'))));
        return false;
    }
    m_draft = *reading.catalog;
    refreshList(0);
    return true;
}

void CatalogDialog::refreshList(int select)
{
    // With the list's signals blocked, clear and setCurrentRow do not fire currentRowChanged, so
    // showModel and putInForce run once below instead of once for each change.
    const QSignalBlocker quiet(m_list);
    m_list->clear();
    for (std::size_t row = 0; row < m_draft.models.size(); ++row) {
        m_list->addItem(QStringLiteral("%1. %2").arg(row + 1).arg(m_draft.models[row].name));
    }
    m_list->setCurrentRow(select);
    // The row is read back instead of using select, because the list may not take it, for example
    // when it is empty.
    showModel(m_list->currentRow());
    putInForce();
}

void CatalogDialog::showModel(int row)
{
    // For an out-of-range row, any is false: an empty Model clears the fields and they are
    // disabled. Up is off on the first row and Down on the last.
    m_showing = true;
    const bool any = row >= 0 && std::size_t(row) < m_draft.models.size();
    const catalog::Model model = any ? m_draft.models[std::size_t(row)] : catalog::Model();
    m_name->setText(model.name);
    m_name->setEnabled(any);
    for (std::size_t point = 0; point < m_points.size(); ++point) {
        m_points[point]->setText(model.points[point]);
        m_points[point]->setEnabled(any);
    }
    m_remove->setEnabled(any);
    m_up->setEnabled(any && row > 0);
    m_down->setEnabled(any && std::size_t(row) + 1 < m_draft.models.size());
    m_showing = false;
    // The check runs after m_showing is cleared, on the fields just filled.
    checkDraft();
}

void CatalogDialog::edited()
{
    // Copies the name and all three points back into the draft, not only the field that changed.
    // The list item is renamed in place with its number kept, so renaming row 0 to "A" shows "1.
    // A". Nothing is copied while showModel is filling the fields or when no row is selected.
    const int row = m_list->currentRow();
    if (m_showing || row < 0) {
        return;
    }
    catalog::Model& model = m_draft.models[std::size_t(row)];
    model.name = m_name->text();
    for (std::size_t point = 0; point < m_points.size(); ++point) {
        model.points[point] = m_points[point]->text();
    }
    m_list->item(row)->setText(QStringLiteral("%1. %2").arg(row + 1).arg(model.name));
    checkDraft();
    putInForce();
}

void CatalogDialog::checkDraft()
{
    // Points are trimmed before counting. Length is counted in Unicode code points via toUcs4, so
    // a character outside the BMP counts as one. A point warns when it is over kMaxPointLength, or
    // when it is empty while a model is shown. A message from sellingPointOverflows that starts
    // with "卖点 N：" replaces that point's count note.
    const int row = m_list->currentRow();
    // Each point as the pane would say it, and its length against the limit.
    std::array<QString, 3> points;
    for (std::size_t point = 0; point < m_points.size(); ++point) {
        points[point] = m_points[point]->text().trimmed();
    }
    const QStringList overflows = row < 0 ? QStringList() : sellingPointOverflows(points);
    for (std::size_t point = 0; point < m_points.size(); ++point) {
        const qsizetype length = points[point].toUcs4().size();
        QString note = QStringLiteral("%1/%2 字").arg(length).arg(catalog::kMaxPointLength);
        bool warning = length > catalog::kMaxPointLength || (row >= 0 && length == 0);
        for (const QString& overflow : overflows) {
            if (overflow.startsWith(QStringLiteral("卖点 %1：").arg(point + 1))) {
                note = overflow;
                warning = true;
            }
        }
        m_pointNotes[point]->setText(row < 0 ? QString() : note);
        setWarning(m_pointNotes[point], warning);
    }
    // The first six problems are listed, then a count of the rest. With 9 problems, 6 lines are
    // shown and then "……还有 3 处". Save stays enabled only while there are none.
    const QStringList problems = catalog::catalogProblems(m_draft, 1);
    QStringList said = problems.mid(0, 6);
    if (problems.size() > said.size()) {
        said << QStringLiteral("……还有 %1 处").arg(problems.size() - said.size());
    }
    m_problems->setText(problems.isEmpty() ? QString()
                                           : QStringLiteral("改好这些才能保存（行号是列表里的序号）：\n") +
                                                 said.join(QLatin1Char('\n')));
    m_save->setEnabled(problems.isEmpty());
}

void CatalogDialog::putInForce()
{
    // The draft is put in force even while it has problems. A missing selection is reported as
    // model 0, so this signal never carries a negative row.
    catalog::setCatalogInForce(m_draft);
    Q_EMIT catalogChanged(std::max(0, m_list->currentRow()));
}

void CatalogDialog::accept()
{
    // A draft equal to the built-in catalog is saved as the built-in one; any other draft is
    // written as the user's catalog. On failure, a folder problem is reported before the save
    // error, and the dialog stays open with the draft still in force.
    const int saved =
        m_draft == catalog::builtInCatalog() ? catalog::useBuiltInCatalog() : catalog::useCatalog(m_draft);
    if (saved != imaging::SaveOk) {
        const QString noFolder = catalog::catalogFolderProblem();
        QMessageBox::warning(
            this, QLatin1String(kCaption),
            QStringLiteral("型号库没有保存，仍用原来的。\n") +
                (noFolder.isEmpty() ? imaging::saveErrorMessage(saved, catalog::catalogPath()) : noFolder));
        return;
    }
    QDialog::accept();
}

void CatalogDialog::reject()
{
    // Puts back the catalog there was before the dialog opened. Row -1 tells listeners this is a
    // cancel, since putInForce never sends a negative row.
    catalog::setCatalogInForce(m_original);
    Q_EMIT catalogChanged(-1);
    QDialog::reject();
}
