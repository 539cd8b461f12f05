/*
 * Builds Qt widgets from constexpr dialog templates whose positions are in dialog units, derived
 * from the template's font. A TemplateDialog subclass declares member bindings in DoDataExchange
 * and click handlers through OnClicked. It can override OnInitDialog, OnOK, OnCancel and
 * PreTranslateMessage, which the test dialogs do to count calls. Create builds and places the
 * controls and fails when a binding names a missing control or one of another kind; DoModal then
 * returns -1 without initialising. The tests cover unit rounding, geometry, widget kinds, tab
 * order, label names, and click and key routing, including keys typed into a child page.
 */
#include "gui/dialog/DialogUnits.h"
#include "gui/dialog/TemplateDialog.h"

#include <QAccessible>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <array>

using namespace platform;

namespace {

// A bordered tab stop, shared by the edits and the list.
constexpr ControlStyles kField = ControlStyle::Border | ControlStyle::TabStop;

// A small form: a labelled edit, a read-only edit, a list, a frame and three buttons.
constexpr std::array kFormControls{
    ControlTemplate{kUnaddressed, ControlClass::Static, u"名称:", 5, 5, 30, 8, ControlStyle::None, 11},
    ControlTemplate{11, ControlClass::Edit, u"", 40, 4, 60, 14, kField},
    ControlTemplate{12, ControlClass::Edit, u"只读", 40, 22, 60, 14, kField | ControlStyle::ReadOnly},
    ControlTemplate{13, ControlClass::ComboBox, u"", 40, 40, 60, 40, kField | ControlStyle::DropDownList},
    ControlTemplate{20, ControlClass::Button, u"动作", 5, 60, 40, 14, ControlStyle::TabStop},
    ControlTemplate{kUnaddressed, ControlClass::Button, u"分组", 2, 2, 120, 56, ControlStyle::GroupBox},
    ControlTemplate{1, ControlClass::Button, u"确定", 50, 60, 40, 14,
                    ControlStyle::TabStop | ControlStyle::DefaultButton},
    ControlTemplate{2, ControlClass::Button, u"取消", 95, 60, 40, 14, ControlStyle::TabStop},
};
// Dialog 900 is a popup 140 by 80 dialog units, using a size-10 font. Its id appears in the
// binding warnings.
constexpr DialogTemplate kForm{900, DialogKind::Popup,       u"表单", 140,
                               80,  u"Microsoft Sans Serif", 10,      kFormControls};

constexpr std::array kPageControls{
    ControlTemplate{31, ControlClass::Edit, u"", 4, 4, 60, 14, kField},
};
// A borderless child page holding one edit, 31. It is created inside the form to check how keys
// are routed.
constexpr DialogTemplate kPage{901, DialogKind::Child,       u"", 70,
                               22,  u"Microsoft Sans Serif", 10,  kPageControls};

// Counts calls to each override. A nonzero extraBinding also binds a QLineEdit pointer to that id:
// 99 exists nowhere, and 13 is a list, not an edit.
class FormDialog : public TemplateDialog {
public:
    explicit FormDialog(const DialogTemplate& dialogTemplate = kForm, int extraBinding = 0)
        : TemplateDialog(dialogTemplate)
        , m_extraBinding(extraBinding)
    {
        // Handlers are registered in the constructor, before Create builds the buttons.
        OnClicked(20, &FormDialog::OnAction);
    }

    QLineEdit* m_name = nullptr;
    int actions = 0;
    int oks = 0;
    int cancels = 0;
    int inits = 0;
    Qt::Key swallowed = Qt::Key_unknown;

protected:
    void DoDataExchange(DataExchange& exchange) override
    {
        // After a successful Create, m_name points at edit 11, and the tests use it directly.
        exchange.bind(11, m_name);
        if (m_extraBinding != 0) {
            QLineEdit* missing = nullptr;
            exchange.bind(m_extraBinding, missing);
        }
    }
    bool OnInitDialog() override
    {
        ++inits;
        return TemplateDialog::OnInitDialog();
    }
    // Returning true consumes the key before the control sees it. The default Key_unknown matches
    // no key typed here, so nothing is swallowed until a test sets swallowed.
    bool PreTranslateMessage(const QKeyEvent& event) override { return event.key() == swallowed; }
    // OnOK and OnCancel only count and never close the dialog. That is why repeated clicks keep
    // reaching them.
    void OnOK() override { ++oks; }
    void OnCancel() override { ++cancels; }

private:
    void OnAction() { ++actions; }
    int m_extraBinding;
};

class PageDialog : public TemplateDialog {
public:
    PageDialog()
        : TemplateDialog(kPage)
    {}
};

} // namespace

class TestDialogLayer : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void mulDivRoundsHalfAwayFromZero_data();
    void mulDivRoundsHalfAwayFromZero();
    void baseUnitsComeFromTheFont();
    void controlsStandAtTheirTemplatePositions();
    void controlsHaveTheirKinds();
    void tabVisitsTabStopsInTemplateOrder();
    void labelNamesItsControl();
    void bindingToAMissingControlStopsTheDialog();
    void clicksReachTheirHandlers();
    void enterAndEscapeGoToTheDialog();
    void preTranslateSwallowsKeysOfChildDialogsToo();
};

// mulDiv computes a*b/c, rounding halves away from zero. For example, 1*6/4 = 1.5 gives 2, -1*6/4
// gives -2, and 3*3/-2 = -4.5 gives -5.
void TestDialogLayer::mulDivRoundsHalfAwayFromZero_data()
{
    QTest::addColumn<int>("a");
    QTest::addColumn<int>("b");
    QTest::addColumn<int>("c");
    QTest::addColumn<int>("expected");
    QTest::newRow("exact") << 456 << 8 << 4 << 912;
    QTest::newRow("below half") << 1 << 5 << 4 << 1;
    QTest::newRow("half rounds up") << 1 << 6 << 4 << 2;
    QTest::newRow("negative half rounds down") << -1 << 6 << 4 << -2;
    QTest::newRow("negative divisor") << 3 << 3 << -2 << -5;
    // 2000000000*3 overflows an int, yet the result 1500000000 is exact, so the product is kept
    // wider than int. A zero divisor gives -1.
    QTest::newRow("no overflow") << 2000000000 << 3 << 4 << 1500000000;
    QTest::newRow("zero divisor") << 5 << 5 << 0 << -1;
}

void TestDialogLayer::mulDivRoundsHalfAwayFromZero()
{
    QFETCH(int, a);
    QFETCH(int, b);
    QFETCH(int, c);
    QFETCH(int, expected);
    QCOMPARE(mulDiv(a, b, c), expected);
}

void TestDialogLayer::baseUnitsComeFromTheFont()
{
    QFont font = dialogFont(QStringLiteral("Microsoft Sans Serif"), 10);
    QCOMPARE(font.pixelSize(), 13);
    const DialogUnits units = DialogUnits::fromFont(font);
    const QFontMetrics metrics(font);
    QCOMPARE(units.baseY, metrics.height());
    const int letters =
        metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // The 52 letters' width divided by 26 is twice the average letter width. Adding 1 and halving
    // rounds it, so a width of 364 gives 364/26 = 14 and (14+1)/2 = 7.
    QCOMPARE(units.baseX, (letters / 26 + 1) / 2);

    // A larger font gives larger units, and so a larger dialog.
    font.setPixelSize(26);
    const DialogUnits larger = DialogUnits::fromFont(font);
    QVERIFY(larger.baseX > units.baseX);
    QVERIFY(larger.baseY > units.baseY);
}

void TestDialogLayer::controlsStandAtTheirTemplatePositions()
{
    FormDialog dialog;
    QVERIFY(dialog.Create(nullptr));
    const DialogUnits& units = dialog.dialogUnits();
    // The dialog's own size is converted from its template's 140 by 80 units.
    QCOMPARE(dialog.size(), QSize(units.toPixelsX(140), units.toPixelsY(80)));
    QCOMPARE(dialog.controlById(11)->geometry(), units.toPixels(40, 4, 60, 14));
    QCOMPARE(dialog.controlById(2)->geometry(), units.toPixels(95, 60, 40, 14));
    // A list's template height counts its dropped part; the closed box is only as tall as it needs.
    const QRect combo = dialog.controlById(13)->geometry();
    QCOMPARE(combo.topLeft(), units.toPixels(40, 40, 60, 40).topLeft());
    QCOMPARE(combo.width(), units.toPixelsX(60));
    QVERIFY(combo.height() < units.toPixelsY(40));
}

// Template styles pick the widget and its state. ReadOnly gives a read-only edit keeping the
// template text. DropDownList gives a non-editable list that keeps insertion order. DefaultButton
// marks the default button. A Button with GroupBox style becomes a titled frame that takes no
// focus.
void TestDialogLayer::controlsHaveTheirKinds()
{
    FormDialog dialog;
    QVERIFY(dialog.Create(nullptr));
    auto* const readOnly = qobject_cast<QLineEdit*>(dialog.controlById(12));
    QVERIFY(readOnly && readOnly->isReadOnly());
    QCOMPARE(readOnly->text(), QStringLiteral("只读"));
    QVERIFY(!dialog.m_name->isReadOnly());
    auto* const combo = qobject_cast<QComboBox*>(dialog.controlById(13));
    QVERIFY(combo && !combo->isEditable());
    combo->addItems({QStringLiteral("乙"), QStringLiteral("甲")});
    QCOMPARE(combo->itemText(0), QStringLiteral("乙")); // not sorted
    auto* const ok = qobject_cast<QPushButton*>(dialog.controlById(1));
    QVERIFY(ok && ok->isDefault());
    QCOMPARE(ok->text(), QStringLiteral("确定"));
    const auto frames = dialog.findChildren<QGroupBox*>();
    QCOMPARE(frames.size(), 1);
    QCOMPARE(frames.front()->title(), QStringLiteral("分组"));
    QCOMPARE(frames.front()->focusPolicy(), Qt::NoFocus);
}

void TestDialogLayer::tabVisitsTabStopsInTemplateOrder()
{
    FormDialog dialog;
    QVERIFY(dialog.Create(nullptr));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QCOMPARE(QApplication::focusWidget(), dialog.controlById(11)); // the first tab stop

    QList<int> visited;
    for (int step = 0; step < 6; ++step) {
        QWidget* const focused = QApplication::focusWidget();
        QVERIFY(focused != nullptr);
        // Control object names are "control" followed by the id, so stripping the prefix recovers
        // the id.
        visited << focused->objectName().mid(QStringLiteral("control").size()).toInt();
        QTest::keyClick(focused, Qt::Key_Tab);
    }
    // Only the six tab stops are visited, in template order. The label and the frame are skipped,
    // and the sixth press wraps back to 11.
    QCOMPARE(visited, (QList<int>{11, 12, 13, 20, 1, 2}));
    QCOMPARE(QApplication::focusWidget(), dialog.controlById(11)); // and round again
}

void TestDialogLayer::labelNamesItsControl()
{
    FormDialog dialog;
    QVERIFY(dialog.Create(nullptr));
    QAccessibleInterface* const accessible = QAccessible::queryAccessibleInterface(dialog.m_name);
    QVERIFY(accessible != nullptr);
    // The static label placed just before edit 11 in the template becomes its accessible name.
    QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("名称:"));
}

void TestDialogLayer::bindingToAMissingControlStopsTheDialog()
{
    FormDialog dialog(kForm, 99);
    // ignoreMessage makes the warning expected, so the test fails if the dialog does not emit
    // exactly this text.
    QTest::ignoreMessage(QtWarningMsg, "Dialog 900 has no control 99 of the kind its code binds");
    QCOMPARE(dialog.DoModal(), -1); // returns at once, nothing shown
    // A failed binding stops before OnInitDialog, so inits stays at zero.
    QCOMPARE(dialog.inits, 0);
    QVERIFY(!dialog.isVisible());

    // A control of another kind than the member's does not bind either.
    FormDialog wrongKind(kForm, 13);
    QTest::ignoreMessage(QtWarningMsg, "Dialog 900 has no control 13 of the kind its code binds");
    QVERIFY(!wrongKind.Create(nullptr));
}

void TestDialogLayer::clicksReachTheirHandlers()
{
    FormDialog dialog;
    QVERIFY(dialog.Create(nullptr));
    dialog.show();
    QTest::mouseClick(dialog.controlById(20), Qt::LeftButton);
    QTest::mouseClick(dialog.controlById(1), Qt::LeftButton);
    QTest::mouseClick(dialog.controlById(2), Qt::LeftButton);
    // Cancel is clicked twice and counted twice, since OnCancel does not close the dialog.
    QTest::mouseClick(dialog.controlById(2), Qt::LeftButton);
    QCOMPARE(dialog.actions, 1);
    QCOMPARE(dialog.oks, 1);
    QCOMPARE(dialog.cancels, 2);
}

void TestDialogLayer::enterAndEscapeGoToTheDialog()
{
    FormDialog dialog;
    QVERIFY(dialog.Create(nullptr));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));

    // Enter in an edit presses the default button; on a focused button it presses that one.
    QTest::keyClick(dialog.m_name, Qt::Key_Return);
    QCOMPARE(dialog.oks, 1);
    dialog.controlById(20)->setFocus();
    // Key_Enter is the keypad key. On a focused button it presses that button, so actions rises
    // while oks stays at one.
    QTest::keyClick(dialog.controlById(20), Qt::Key_Enter);
    QCOMPARE(dialog.actions, 1);
    QCOMPARE(dialog.oks, 1);
    // Escape in an edit reaches OnCancel.
    QTest::keyClick(dialog.m_name, Qt::Key_Escape);
    QCOMPARE(dialog.cancels, 1);
}

void TestDialogLayer::preTranslateSwallowsKeysOfChildDialogsToo()
{
    FormDialog dialog;
    QVERIFY(dialog.Create(nullptr));
    PageDialog page;
    QVERIFY(page.Create(&dialog));
    // The page sits at the bottom of the form, as a child widget of the dialog.
    page.move(0, dialog.height() - page.height());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));

    dialog.swallowed = Qt::Key_X;
    QTest::keyClicks(dialog.m_name, QStringLiteral("axb"));
    // Only the dialog's filter is set, and it swallows x, so "axb" leaves "ab".
    QCOMPARE(dialog.m_name->text(), QStringLiteral("ab"));

    // A key typed into the page is offered to the page first, then to the dialog holding it.
    auto* const pageEdit = qobject_cast<QLineEdit*>(page.controlById(31));
    QVERIFY(pageEdit != nullptr);
    QVERIFY(page.parentWidget() == &dialog);
    QTest::keyClicks(pageEdit, QStringLiteral("xyx"));
    // PageDialog does not override PreTranslateMessage, so the x typed into the page is swallowed
    // by the dialog holding it.
    QCOMPARE(pageEdit->text(), QStringLiteral("y"));
}

QTEST_MAIN(TestDialogLayer)
#include "tst_dialoglayer.moc"
