// Texts that are drawn, checked for what moves or hides what they show: alone, in the window's form,
// and in a sheet's rows.
#include "core/batch/Plan.h"
#include "core/text/DrawableText.h"
#include "core/wallpaper/FormReading.h"

#include <QtTest>

// Tests checkDrawableText on one field at a time, then the same check as desktopRecord,
// notebookRecord and batch::planBatch apply it, where each problem or note must name its field, or
// its sheet row and column.
class TestDrawableText : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aFieldIsCheckedAlone_data();
    void aFieldIsCheckedAlone();
    void theFormSaysItsFields();
    void aSheetRowSaysItsColumn();
};

void TestDrawableText::aFieldIsCheckedAlone_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("cleaned");
    QTest::addColumn<QStringList>("notes");
    QTest::addColumn<QString>("problem");
    // The expected refusal for every rejected row: %1 takes the refused code points joined by 、,
    // and the leading "CPU：" is the label the test passes, four characters long, which the
    // unlabelled check at the end cuts off.
    const QString refused = QStringLiteral("CPU：含有看不见的控制字符 %1，请删除后重新输入");
    QTest::newRow("plain") << "i5-12400 六核"
                           << "i5-12400 六核" << QStringList() << "";
    // A zero-width joiner between two emoji is kept as it is, with no note, while a zero-width
    // space on its own (further down) is removed.
    QTest::newRow("a joiner inside an emoji stays") << "\U0001F468\u200D\U0001F4BB"
                                                    << "\U0001F468\u200D\U0001F4BB" << QStringList() << "";
    QTest::newRow("a right-to-left override") << "i5\u202E-12400"
                                              << "" << QStringList() << refused.arg(QStringLiteral("U+202E"));
    QTest::newRow("escape and bell") << "a\u001Bb\u0007"
                                     << "" << QStringList() << refused.arg(QStringLiteral("U+001B、U+0007"));
    QTest::newRow("a tab") << "a\tb"
                           << "" << QStringList() << refused.arg(QStringLiteral("U+0009"));
    QTest::newRow("a line break inside") << "a\nb"
                                         << "" << QStringList() << refused.arg(QStringLiteral("U+000A"));
    QTest::newRow("DEL and a C1 control")
        << "a\u007Fb\u0085"
        << "" << QStringList() << refused.arg(QStringLiteral("U+007F、U+0085"));
    QTest::newRow("an isolate") << "\u2066i5\u2069"
                                << "" << QStringList() << refused.arg(QStringLiteral("U+2066、U+2069"));
    // Four refused code points are given, but the message names only the first three and ends with
    // 等 in place of the fourth.
    QTest::newRow("direction marks, four named as three")
        << "\u200E\u200F\u061C\u202A"
        << "" << QStringList() << refused.arg(QStringLiteral("U+200E、U+200F、U+061C 等"));
    // An invisible character that is not a control is removed rather than refused: the cleaned
    // text comes back with a note naming the code point, and no problem.
    QTest::newRow("a zero-width space")
        << "i5\u200B-12400"
        << "i5-12400" << QStringList{QStringLiteral("CPU：去掉了看不见的字符 U+200B")} << "";
    QTest::newRow("a byte order mark and a word joiner")
        << "i5\uFEFF\u2060"
        << "i5" << QStringList{QStringLiteral("CPU：去掉了看不见的字符 U+FEFF、U+2060")} << "";
    // A CR LF at the very end is removed with a note, whereas a line break inside the text is
    // refused outright.
    QTest::newRow("a line break at the end")
        << "i5\r\n"
        << "i5" << QStringList{QStringLiteral("CPU：去掉了末尾的换行")} << "";
}

// The check runs with the label "CPU"; cleaned text and notes are compared only when no problem is
// expected, so a refused row constrains nothing but the problem text.
void TestDrawableText::aFieldIsCheckedAlone()
{
    QFETCH(QString, text);
    QFETCH(QString, cleaned);
    QFETCH(QStringList, notes);
    QFETCH(QString, problem);
    const DrawableText checked = checkDrawableText(text, u"CPU");
    QCOMPARE(checked.problem, problem);
    if (problem.isEmpty()) {
        QCOMPARE(checked.text, cleaned);
        QCOMPARE(checked.notes, notes);
    }
    // Without a label the same words, without the field.
    const DrawableText unlabelled = checkDrawableText(text, {});
    // mid(4) cuts the four characters "CPU：" off the labelled message, leaving the same words from
    // 含有 onwards; when no problem is expected, the unlabelled one must be empty too.
    QCOMPARE(unlabelled.problem, problem.isEmpty() ? QString() : problem.mid(4));
}

// Form fields are reported under their on-screen labels: cpu as 处理器 and model as 型号. A refused
// field does not stop the record being built, and productName joins the series to the cleaned
// model, so "M500" with its U+200B removed gives "家悦 M500".
void TestDrawableText::theFormSaysItsFields()
{
    DesktopForm desktop;
    desktop.series = QStringLiteral("家悦");
    desktop.model = QStringLiteral("M500\u200B");
    desktop.cpu = QStringLiteral("i5\u202E-12400");
    desktop.memory = QStringLiteral("16GB");
    const DesktopWallpaperInfo info = desktopRecord(desktop);
    QCOMPARE(info.textProblems,
             QStringList{QStringLiteral("处理器：含有看不见的控制字符 U+202E，请删除后重新输入")});
    QCOMPARE(info.textNotes, QStringList{QStringLiteral("型号：去掉了看不见的字符 U+200B")});
    QCOMPARE(info.productName, QStringLiteral("家悦 M500"));
    QCOMPARE(info.memory, QStringLiteral("16GB"));

    NotebookForm notebook;
    notebook.productName = QStringLiteral("小新 Pro 14");
    // points[1] is reported as 卖点2, so the label counts the selling points from one.
    notebook.points[1] = QStringLiteral("轻薄\u0007");
    const NotebookWallpaperInfo own = notebookRecord(notebook);
    QCOMPARE(own.textProblems,
             QStringList{QStringLiteral("卖点2：含有看不见的控制字符 U+0007，请删除后重新输入")});
    QVERIFY(own.textNotes.isEmpty());

    // A form without any of them is read as it always was.
    notebook.points[1] = QStringLiteral("轻薄");
    // With the control character gone, the record carries the form's own texts unchanged, checked
    // here for productName and the selling points.
    const NotebookWallpaperInfo plain = notebookRecord(notebook);
    QVERIFY(plain.textProblems.isEmpty());
    QCOMPARE(plain.productName, notebook.productName);
    QCOMPARE(plain.ownPoints, notebook.points);
}

// The header is sheet row 1, so the five data rows appear as rows 2 to 6 in the messages, each
// named with its row and its column header.
void TestDrawableText::aSheetRowSaysItsColumn()
{
    const QStringList header{QStringLiteral("类别"),   QStringLiteral("型号"),  QStringLiteral("处理器"),
                             QStringLiteral("内存"),   QStringLiteral("价格"),  QStringLiteral("促销语"),
                             QStringLiteral("二维码"), QStringLiteral("文件名")};
    const auto row = [](const QString& cpu, const QString& memory, const QString& wording,
                        const QString& code, const QString& file) {
        return QStringList{QStringLiteral("台式机"),
                           QStringLiteral("M500"),
                           cpu,
                           memory,
                           QStringLiteral("5999"),
                           wording,
                           code,
                           file};
    };
    // Rows 2, 4 and 5 are refused and make no job. Row 3 is cleaned and gets a notice. Row 6 has
    // its control character in the file name, which is not checked as drawn text. That leaves two
    // jobs: jobs[0] from row 3 and jobs[1] from row 6.
    const batch::Plan plan = batch::planBatch(
        platform::sheetFromRows({header, row(QStringLiteral("i5\u202E-12400"), {}, {}, {}, {}),
                                 row(QStringLiteral("i5"), QStringLiteral("16\u200BGB"), {}, {}, {}),
                                 row(QStringLiteral("i5"), {}, QStringLiteral("限时\u001B特惠"), {}, {}),
                                 row(QStringLiteral("i5"), {}, {}, QStringLiteral("https://a.cn/\u0007"), {}),
                                 row(QStringLiteral("i5"), {}, {}, {}, QStringLiteral("a\u0001b"))}),
        imaging::FileType::Png, {}, QDateTime(QDate(2026, 12, 20), QTime(10, 0)));
    QCOMPARE(plan.problems,
             (QStringList{QStringLiteral("第 2 行，处理器：含有看不见的控制字符 U+202E，请删除后重新输入"),
                          QStringLiteral("第 4 行，促销语：含有看不见的控制字符 U+001B，请删除后重新输入"),
                          QStringLiteral("第 5 行，二维码：含有看不见的控制字符 U+0007，请删除后重新输入")}));
    QVERIFY(plan.notices.contains(QStringLiteral("第 3 行，内存：去掉了看不见的字符 U+200B")));
    QCOMPARE(plan.jobs.size(), 2);
    // The zero-width space noted for row 3 is gone from the memory text the job will draw.
    QCOMPARE(plan.jobs[0].desktop.memory, QStringLiteral("16GB"));
    // A file name is never drawn: it is made safe as it always was.
    QCOMPARE(plan.jobs[1].fileName, QStringLiteral("a_b.png"));
}

QTEST_MAIN(TestDrawableText)
#include "tst_drawabletext.moc"
