/*
 * Checks that platform::runInBackground runs its closure on a separate thread with a higher nice
 * value than the caller's. It also checks that the returned future becomes ready only when the
 * closure returns. A promise gates the worker so the future can first be seen pending, and
 * afterwards the calling thread's own priority must be unchanged.
 */
#include "core/system/BackgroundWork.h"

#include <QtTest>

#include <sys/resource.h>
#include <unistd.h>

#include <thread>

class TestBackgroundWork : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void runsOnANicerThreadAndTellsWhenDone();
};

void TestBackgroundWork::runsOnANicerThreadAndTellsWhenDone()
{
    const int ourNice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    std::promise<void> gate;
    std::shared_future<void> opened = gate.get_future().share();
    std::thread::id workerThread;
    int workerNice = ourNice;
    bool finished = false;

    std::future<void> done = platform::runInBackground([&, opened] {
        workerThread = std::this_thread::get_id();
        workerNice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
        opened.wait();
        finished = true;
    });
    // Not ready while the work is still under way.
    QCOMPARE(done.wait_for(std::chrono::milliseconds(20)), std::future_status::timeout);
    gate.set_value();
    done.wait();

    QVERIFY(finished);
    QVERIFY(workerThread != std::this_thread::get_id());
    // 19 is the highest nice value, so a caller already there cannot be made nicer; only then may
    // the two be equal.
    QVERIFY2(workerNice > ourNice || ourNice == 19,
             qPrintable(QStringLiteral("%1 vs %2").arg(workerNice).arg(ourNice)));
    // Only the worker was made nicer.
    QCOMPARE(getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())), ourNice);
}

QTEST_GUILESS_MAIN(TestBackgroundWork)
#include "tst_backgroundwork.moc"
