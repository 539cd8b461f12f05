// A wallpaper's pixels come from its record and size alone: drawn alone in a thread of its own (as
// the window's Generate draws it) or after other rows in the same thread (as a batch worker draws
// them), in any order, on any number of threads.
#include "core/batch/Plan.h"
#include "core/sheet/Sheet.h"
#include "core/wallpaper/Composer.h"

#include <QThread>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// Rows of every page, with the big texts that are drawn as outlines at large sizes: the logo, the
// tagline, the price, the selling points and a price card.
QList<QStringList> sheetRows()
{
    const QStringList header =
        QStringLiteral("类别,系列,型号,产品名称,处理器,内存,硬盘,显卡,操作系统,显示器,价格,"
                       "壁纸,文件名,原价,促销价,促销语,促销开始,促销结束,分期")
            .split(QLatin1Char(','));
    const QString desktop =
        QStringLiteral("台式机,Murello 家悦,M50%1,,英特尔 酷睿 i5-12400,16GB DDR4,512GB 固态硬盘,"
                       "RTX 4060 8GB 独立显卡,Windows 11 家庭版,23.8 英寸 IPS,500%1,%1,d%1,,,,,,");
    QList<QStringList> rows{header};
    for (int theme = 1; theme <= 3; ++theme) {
        rows << desktop.arg(theme).split(QLatin1Char(','));
    }
    rows << QStringLiteral("笔记本,,2,Murello 轻风 14 Pro,英特尔 酷睿 Ultra 5 125H,32GB LPDDR5X,1TB 固态硬盘,"
                           "锐炬 Arc 集成显卡,Windows 11 家庭版,14 英寸 2.8K 120Hz,5299,2,n2,,,,,,")
                .split(QLatin1Char(','));
    rows << QStringLiteral(
                "台式机,Murello 家悦,M900,,i7,32GB,1TB,RTX,Win11,27,5999,2,card,6999,5799,限时特惠,"
                "2026-01-01,2099-12-31,12")
                .split(QLatin1Char(','));
    return rows;
}

QImage composeRow(const batch::Job& job, QSize size)
{
    return composeCheckedWallpaper(batch::recordOf(job, false), size).picture;
}

// Runs work on a thread of its own, which has drawn nothing before.
void onNewThread(const std::function<void()>& work)
{
    const std::unique_ptr<QThread> thread(QThread::create(work));
    thread->start();
    thread->wait();
}

} // namespace

class TestDrawingOrder : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aRowDrawsAsAloneAfterAnyOther_data();
    void aRowDrawsAsAloneAfterAnyOther();
};

void TestDrawingOrder::aRowDrawsAsAloneAfterAnyOther_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("design size") << QSize();
    QTest::newRow("1366x768") << QSize(1366, 768);
    QTest::newRow("4K") << QSize(3840, 2160);
}

void TestDrawingOrder::aRowDrawsAsAloneAfterAnyOther()
{
    QFETCH(QSize, size);
    const batch::Plan plan = batch::planBatch(platform::sheetFromRows(sheetRows()), imaging::FileType::Png);
    QVERIFY2(plan.problems.isEmpty(), qPrintable(plan.problems.join(QLatin1Char('\n'))));
    const qsizetype rows = plan.jobs.size();
    QCOMPARE(rows, qsizetype(5));

    QList<QImage> alone(rows);
    for (qsizetype row = 0; row < rows; ++row) {
        onNewThread([&] { alone[row] = composeRow(plan.jobs[row], size); });
        QVERIFY(!alone[row].isNull());
    }

    // Each row after every other, forwards and backwards on one thread; then two threads at once,
    // each with every row, in opposite orders.
    const auto drawInOrder = [&](bool backwards, QList<QImage>& drawn) {
        drawn.resize(rows);
        for (qsizetype step = 0; step < rows; ++step) {
            const qsizetype row = backwards ? rows - 1 - step : step;
            drawn[row] = composeRow(plan.jobs[row], size);
        }
    };
    QList<QImage> forwards;
    QList<QImage> backwards;
    onNewThread([&] { drawInOrder(false, forwards); });
    onNewThread([&] { drawInOrder(true, backwards); });
    QList<QImage> first;
    QList<QImage> second;
    {
        const std::unique_ptr<QThread> one(QThread::create([&] { drawInOrder(false, first); }));
        const std::unique_ptr<QThread> other(QThread::create([&] { drawInOrder(true, second); }));
        one->start();
        other->start();
        one->wait();
        other->wait();
    }
    for (qsizetype row = 0; row < rows; ++row) {
        const QByteArray name = plan.jobs[row].fileName.toUtf8();
        QVERIFY2(forwards[row] == alone[row], name.constData());
        QVERIFY2(backwards[row] == alone[row], name.constData());
        QVERIFY2(first[row] == alone[row], name.constData());
        QVERIFY2(second[row] == alone[row], name.constData());
    }
}

QTEST_MAIN(TestDrawingOrder)
#include "tst_drawingorder.moc"
