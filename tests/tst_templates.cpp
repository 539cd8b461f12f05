/*
 * Builds each dialog page on its own from its template and checks the page as a whole. The checks
 * are that every field carries its label as its accessible name and that the shared kPageFields
 * table agrees with the page templates. They also check that Tab visits the controls in template
 * order and wraps, that drop-down lists keep items in the order they were added, and that every
 * control sits inside the page and below its header. Each test builds a fresh page through
 * buildPage, which picks the template by id through templateById, so no state is carried from one
 * test to the next.
 */
#include "gui/dialog/TemplateDialog.h"
#include "gui/templates/ResourceIds.h"
#include "gui/templates/Templates.h"

#include "core/page/PageFields.h"

#include <QAccessible>
#include <QComboBox>
#include <QLineEdit>
#include <QtTest>

#include <memory>
#include <tuple>

using platform::DialogTemplate;
using platform::TemplateDialog;

namespace {

// Any id other than the two page ids falls to the main dialog template.
const DialogTemplate& templateById(int id)
{
    switch (id) {
    case rid::kDesktopPage:
        return resources::desktopPageTemplate();
    case rid::kNotebookPage:
        return resources::notebookPageTemplate();
    default:
        return resources::mainDialogTemplate();
    }
}

// The pages are built on their own here: the layer, not the page classes, is under test.
std::unique_ptr<TemplateDialog> buildPage(int templateId)
{
    // Created with no parent, so the page is a top-level window; a failed Create yields nullptr,
    // which every caller checks with QVERIFY.
    auto dialog = std::make_unique<TemplateDialog>(templateById(templateId));
    if (!dialog->Create(nullptr)) {
        return nullptr;
    }
    return dialog;
}

int idOf(const QWidget* widget)
{
    // Object names are "control" followed by the resource id; if what follows the prefix is not a
    // number, toInt gives 0.
    return widget->objectName().mid(QStringLiteral("control").size()).toInt();
}

} // namespace

class TestTemplates : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void fieldsAreNamedByTheirLabels_data();
    void fieldsAreNamedByTheirLabels();
    void everyFieldOfThePagesIsOnItsFormUnderItsLabel_data();
    void everyFieldOfThePagesIsOnItsFormUnderItsLabel();
    void keyboardReachesEveryControlInTemplateOrder_data();
    void keyboardReachesEveryControlInTemplateOrder();
    void listsAreDropDownListsInInsertionOrder();
    void pageControlsStayInsideThePageBelowTheHeader();
};

void TestTemplates::fieldsAreNamedByTheirLabels_data()
{
    QTest::addColumn<int>("templateId");
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("name");
    const auto row = [](int templateId, int id, const QString& name) {
        // Rows are named templateId/id.
        QTest::addRow("%d/%d", templateId, id) << templateId << id << name;
    };
    row(rid::kDesktopPage, rid::kDesktopSeries, QStringLiteral("系列:"));
    row(rid::kDesktopPage, rid::kDesktopModel, QStringLiteral("型号:"));
    row(rid::kDesktopPage, rid::kDesktopCpu, QStringLiteral("处理器:"));
    row(rid::kDesktopPage, rid::kDesktopMemory, QStringLiteral("内存:"));
    row(rid::kDesktopPage, rid::kDesktopDisk, QStringLiteral("硬盘:"));
    row(rid::kDesktopPage, rid::kDesktopGraphics, QStringLiteral("显卡:"));
    row(rid::kDesktopPage, rid::kDesktopPrice, QStringLiteral("价格:"));
    row(rid::kDesktopPage, rid::kDesktopOs, QStringLiteral("操作系统:"));
    row(rid::kDesktopPage, rid::kDesktopNetworkCard, QStringLiteral("网卡:"));
    row(rid::kDesktopPage, rid::kDesktopTheme, QStringLiteral("壁纸:"));
    row(rid::kDesktopPage, rid::kDesktopDisplay, QStringLiteral("显示器:"));
    row(rid::kNotebookPage, rid::kNotebookProductName, QStringLiteral("产品名称："));
    row(rid::kNotebookPage, rid::kNotebookPrice, QStringLiteral("推荐价格："));
    row(rid::kNotebookPage, rid::kNotebookCpu, QStringLiteral("CPU："));
    row(rid::kNotebookPage, rid::kNotebookGraphics, QStringLiteral("显卡："));
    row(rid::kNotebookPage, rid::kNotebookDisk, QStringLiteral("硬盘："));
    row(rid::kNotebookPage, rid::kNotebookMemory, QStringLiteral("内存："));
    row(rid::kNotebookPage, rid::kNotebookOs, QStringLiteral("操作系统："));
    row(rid::kNotebookPage, rid::kNotebookModel, QStringLiteral("选择型号："));
    row(rid::kNotebookPage, rid::kNotebookDisplay, QStringLiteral("显示器："));
    row(rid::kNotebookPage, rid::kNotebookTheme, QStringLiteral("选择壁纸："));
}

void TestTemplates::fieldsAreNamedByTheirLabels()
{
    QFETCH(int, templateId);
    QFETCH(int, id);
    QFETCH(QString, name);
    const auto page = buildPage(templateId);
    QVERIFY(page);
    QWidget* const field = page->controlById(id);
    // Only line edits and combo boxes count as fields here.
    QVERIFY(qobject_cast<QLineEdit*>(field) || qobject_cast<QComboBox*>(field));
    QAccessibleInterface* const accessible = QAccessible::queryAccessibleInterface(field);
    QVERIFY(accessible != nullptr);
    // The accessible name is the label text, colon included: the desktop labels use an ASCII
    // colon, the notebook labels a full-width one.
    QCOMPARE(accessible->text(QAccessible::Name), name);
}

void TestTemplates::everyFieldOfThePagesIsOnItsFormUnderItsLabel_data()
{
    QTest::addColumn<int>("templateId");
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("name");
    // The pages' one description of their fields against the forms' own templates: each field a
    // page's form holds is the control the description names, labelled with its label.
    for (const PageField& field : kPageFields) {
        // Pairs each page with its template and its colon style.
        for (const auto& [page, templateId, colon] :
             {std::tuple{Page::Desktop, rid::kDesktopPage, QStringLiteral(":")},
              std::tuple{Page::Notebook, rid::kNotebookPage, QStringLiteral("：")}}) {
            const FieldOnPage& on = field.on(page);
            // A resourceId of 0 means the field is not on that page's form, so it gets no row.
            if (on.resourceId != 0) {
                QTest::addRow("%d/%d", templateId, on.resourceId)
                    << templateId << on.resourceId << on.label.toString() + colon;
            }
        }
    }
}

void TestTemplates::everyFieldOfThePagesIsOnItsFormUnderItsLabel()
{
    // Runs the same check on this test's rows, because QFETCH reads the data of the current test
    // function.
    fieldsAreNamedByTheirLabels();
}

void TestTemplates::keyboardReachesEveryControlInTemplateOrder_data()
{
    QTest::addColumn<int>("templateId");
    QTest::addColumn<QList<int>>("order");
    // Ids in the order Tab visits them: 2 first, then the fields; on the desktop 1009 comes after
    // 1013, so the order is not ascending.
    QTest::newRow("desktop") << rid::kDesktopPage << QList<int>{2,    1000, 1001, 1004, 1005, 1006, 1007,
                                                                1008, 1010, 1011, 1012, 1013, 1009, 1014};
    QTest::newRow("notebook") << rid::kNotebookPage << QList<int>{2,    2000, 2001, 2002, 2003, 2004, 2005,
                                                                  2006, 2007, 2008, 2009, 2010, 2011};
}

void TestTemplates::keyboardReachesEveryControlInTemplateOrder()
{
    QFETCH(int, templateId);
    QFETCH(QList<int>, order);
    const auto page = buildPage(templateId);
    QVERIFY(page);
    page->show();
    QVERIFY(QTest::qWaitForWindowActive(page.get()));
    QList<int> visited;
    // Runs order.size() + 1 steps, so the last one records where focus lands after a full loop.
    for (qsizetype step = 0; step <= order.size(); ++step) {
        QWidget* const focused = QApplication::focusWidget();
        QVERIFY(focused != nullptr);
        visited << idOf(focused);
        QTest::keyClick(focused, Qt::Key_Tab);
    }
    QCOMPARE(visited.mid(0, order.size()), order);
    QCOMPARE(visited.back(), order.front()); // Tab wraps round within the page
}

void TestTemplates::listsAreDropDownListsInInsertionOrder()
{
    for (const int templateId : {rid::kDesktopPage, rid::kNotebookPage}) {
        const auto page = buildPage(templateId);
        QVERIFY(page);
        const auto lists = page->findChildren<QComboBox*>();
        // The desktop page has one drop-down list, the notebook two.
        QCOMPARE(lists.size(), templateId == rid::kDesktopPage ? 1 : 2);
        for (QComboBox* const list : lists) {
            QVERIFY(!list->isEditable());
            list->addItems({QStringLiteral("主题二"), QStringLiteral("主题一")});
            // The item added first stays first, so the list does not re-sort what it is given.
            QCOMPARE(list->itemText(0), QStringLiteral("主题二"));
        }
    }
}

void TestTemplates::pageControlsStayInsideThePageBelowTheHeader()
{
    for (const int templateId : {rid::kDesktopPage, rid::kNotebookPage}) {
        const auto page = buildPage(templateId);
        QVERIFY(page);
        // 58 vertical dialog units converted to pixels mark the header's lower edge.
        const int headerBottom = page->dialogUnits().toPixelsY(58);
        // Only direct children are checked, so their geometry is in the page's own coordinates,
        // the same frame as rect().
        for (const QWidget* control : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            QVERIFY2(page->rect().contains(control->geometry()), qPrintable(control->objectName()));
            QVERIFY2(control->y() >= headerBottom, qPrintable(control->objectName()));
        }
    }
}

QTEST_MAIN(TestTemplates)
#include "tst_templates.moc"
