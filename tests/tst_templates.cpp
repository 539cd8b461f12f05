#include <QtTest>
class Tst : public QObject { Q_OBJECT private Q_SLOTS: void placeholder() {} };
QTEST_MAIN(Tst)
#include "tst_templates.moc"
