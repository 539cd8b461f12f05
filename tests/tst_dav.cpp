// Reports on a chain's own web server: written by PUT and MOVE, listed by PROPFIND and read by GET
// against a real nginx with its WebDAV modules, started here on 127.0.0.1; what only a misbehaving
// server would send comes from a small server of the test's own.
#include "DavServer.h"
#include "TestSupport.h"
#include "core/fleet/ReportFiles.h"
#include "core/follow/Dav.h"
#include "core/follow/FleetReport.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <map>
#include <memory>

using testing::DavServer;

// Writing, listing and reading reports over WebDAV. Three tests need nginx and skip without it.
// The listing test uses canned answers, and the time-out test uses a socket that never replies, so
// neither needs nginx.
class TestDav : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aReportWrittenIsReadBackWithTheServersTime_data();
    void aReportWrittenIsReadBackWithTheServersTime();
    void aFailureIsSaidNamingTheServer_data();
    void aFailureIsSaidNamingTheServer();
    void aServerThatDiesMidUploadKeepsTheOldReport_data();
    void aServerThatDiesMidUploadKeepsTheOldReport();
    void aListingIsReadAsOutsideInput();
    void aServerThatDoesNotAnswerIsLetGo();
};

namespace {

// Skips the current test with DavServer::whyNot()'s text whenever that text is non-empty. The
// do/while(false) wrapper makes the macro a single statement that needs the trailing semicolon.
#define SKIP_WITHOUT_NGINX()                                                                                 \
    do {                                                                                                     \
        if (const QString why = DavServer::whyNot(); !why.isEmpty())                                         \
            QSKIP(qPrintable(why));                                                                          \
    } while (false)

// Serializes a report for the given host and price. The fixed 2020 time lets a test tell the time
// a report claims apart from the server's time for the file.
QByteArray reportOf(const QString& host, const QString& price)
{
    follow::MachineReport report;
    report.host = host;
    report.status.product = QStringLiteral("家悦 M500");
    report.status.price = price;
    // A claim far from the server's clock, as a machine with a wrong clock or a run given --at makes.
    report.reportedAt = QDateTime(QDate(2020, 1, 1), QTime(8, 0));
    report.every = std::chrono::minutes(1);
    return follow::reportBytes(report);
}

// Returns empty bytes when the file cannot be opened, so a missing file never equals a non-empty
// expected report.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// True only when the file opened and every byte was written.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A web server of the test's own on 127.0.0.1 that answers each "METHOD /path" with the bytes given
// (status line, headers and body as they are sent) and closes the connection.
class CannedServer {
public:
    // Listens on a free loopback port. Each accepted socket gets its readyRead wired to answer(),
    // with the socket as context, so the connection goes when the socket does.
    CannedServer()
    {
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            while (QTcpSocket* const socket = m_server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { answer(socket); });
            }
        });
    }
    QString url(const char* path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(QLatin1String(path));
    }
    int port() const { return m_server.serverPort(); }
    void setAnswers(std::map<QByteArray, QByteArray> answers) { m_answers = std::move(answers); }
    const QList<QByteArray>& asked() const { return m_asked; }

private:
    // Accumulates a socket's bytes until the headers and the Content-Length body have arrived, and
    // returns early to wait for more otherwise. The key is found on a lowercased copy, and the
    // value is read at the same offset from the original: for "Content-Length: 15", lengthAt+15
    // skips the 15-character key, and trimming leaves 15.
    void answer(QTcpSocket* socket)
    {
        QByteArray& request = m_requests[socket];
        request += socket->readAll();
        const qsizetype headersEnd = request.indexOf("\r\n\r\n");
        if (headersEnd < 0) {
            return;
        }
        const QByteArray head = request.left(headersEnd);
        const qsizetype lengthAt = head.toLower().indexOf("content-length:");
        const qsizetype length = lengthAt < 0
                                     ? 0
                                     : head.mid(lengthAt + 15, head.indexOf("\r\n", lengthAt) - lengthAt - 15)
                                           .trimmed()
                                           .toLongLong();
        // The +4 covers the blank line ending the headers. A request whose body is still short
        // waits for the next readyRead.
        if (request.size() < headersEnd + 4 + length) {
            return;
        }
        // Only the method and path from the request line form the key, for example "GET
        // /reports/b.json"; the HTTP version is dropped.
        const QList<QByteArray> line = head.left(head.indexOf("\r\n")).split(' ');
        const QByteArray asked = line.value(0) + ' ' + line.value(1);
        m_asked << asked;
        const auto found = m_answers.find(asked);
        // A request with no canned answer gets a 404 with an empty body.
        socket->write(found != m_answers.end()
                          ? found->second
                          : QByteArray("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n"));
        // Each answer closes the connection, so every request needs its own connection, and the
        // socket's partial buffer is dropped.
        socket->disconnectFromHost();
        m_requests.remove(socket);
    }

    QTcpServer m_server;
    std::map<QByteArray, QByteArray> m_answers;
    // Partial request bytes per socket, kept until a whole request is present.
    QHash<QTcpSocket*, QByteArray> m_requests;
    // Every complete request, in arrival order, so a test can check what the client asked for.
    QList<QByteArray> m_asked;
};

// Wraps response elements in a 207 Multi-Status reply whose Content-Length matches the XML body
// exactly.
QByteArray multistatus(const QByteArray& responses)
{
    const QByteArray body = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<D:multistatus xmlns:D=\"DAV:\">" +
                            responses + "</D:multistatus>";
    return "HTTP/1.1 207 Multi-Status\r\nContent-Type: text/xml\r\nContent-Length: " +
           QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

// One listing entry whose properties come with a 200 status. When `missing` is given, a second
// propstat reports those properties with 404, as a server says a property is absent.
QByteArray member(const QByteArray& href, const QByteArray& props, const QByteArray& missing = {})
{
    QByteArray response = "<D:response><D:href>" + href + "</D:href><D:propstat><D:prop>" + props +
                          "</D:prop><D:status>HTTP/1.1 200 OK</D:status></D:propstat>";
    if (!missing.isEmpty()) {
        response += "<D:propstat><D:prop>" + missing +
                    "</D:prop><D:status>HTTP/1.1 404 Not Found</D:status></D:propstat>";
    }
    return response + "</D:response>";
}

// An ordinary file (empty resourcetype) with a modification time and a length of 10. The served
// bodies such as {"a":1} followed by three spaces are exactly those 10 bytes.
const QByteArray kFileProps =
    "<D:resourcetype/><D:getlastmodified>Fri, 18 Dec 2026 05:00:47 GMT</D:getlastmodified>"
    "<D:getcontentlength>10</D:getcontentlength>";

// A 200 reply whose Content-Length is the body's exact size.
QByteArray served(const QByteArray& body)
{
    return "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

} // namespace

void TestDav::aReportWrittenIsReadBackWithTheServersTime_data()
{
    // `place` is a folder under the server root. "private" needs the user name and password,
    // "nomove" and "nomoving" are shares without MOVE or refusing it, and the last row's folder
    // name has non-ASCII characters and a space.
    QTest::addColumn<QString>("place");
    QTest::addColumn<QString>("userInfo");
    QTest::newRow("a share") << "reports" << QString();
    QTest::newRow("a share behind a password") << "private"
                                               << "shop:secret-pw";
    QTest::newRow("a share without MOVE") << "nomove" << QString();
    QTest::newRow("a share that forbids MOVE") << "nomoving" << QString();
    QTest::newRow("a shop's folder in the share") << "reports/华东 一店" << QString();
}

// Writes the same name twice and expects the second report's bytes on disk, with no other file
// left in the folder, on every kind of share.
void TestDav::aReportWrittenIsReadBackWithTheServersTime()
{
    SKIP_WITHOUT_NGINX();
    QFETCH(QString, place);
    QFETCH(QString, userInfo);
    DavServer server;
    QVERIFY2(server.running(), qPrintable(server.errorLog()));
    QVERIFY(QDir().mkpath(server.root(place)));
    // Not a trailing "/": the address of the folder as a person writes it.
    const QString url = server.url(QLatin1Char('/') + place, userInfo);
    QCOMPARE(follow::putReport(url, QStringLiteral("展示机-07.json"),
                               reportOf(QStringLiteral("展示机-07"), QStringLiteral("5999元"))),
             QString());
    // Written again over the first, as every check does.
    const QByteArray second = reportOf(QStringLiteral("展示机-07"), QStringLiteral("4599元"));
    QCOMPARE(follow::putReport(url, QStringLiteral("展示机-07.json"), second), QString());
    const QString onDisk = QDir(server.root(place)).filePath(QStringLiteral("展示机-07.json"));
    QCOMPARE(fileBytes(onDisk), second);
    QCOMPARE(QDir(server.root(place)).entryList(QDir::Files), QStringList{QStringLiteral("展示机-07.json")});

    // Beside it: a folder named like a report, a report past the bound, and a file that is none.
    QVERIFY(QDir(server.root(place)).mkdir(QStringLiteral("old.json")));
    QVERIFY(writeFile(QDir(server.root(place)).filePath(QStringLiteral("big.json")),
                      QByteArray(fleet::kLargestReport + 1, ' ')));
    QVERIFY(writeFile(QDir(server.root(place)).filePath(QStringLiteral("notes.txt")), "notes"));

    // Expected: the folder named like a report appears in `skipped`, notes.txt is neither listed
    // nor skipped, and big.json is listed with a problem and no bytes, before the report.
    const fleet::ReportListing listing = fleet::listReports(url);
    QCOMPARE(listing.error, QString());
    QCOMPARE(listing.skipped, QStringList{QStringLiteral("“old.json”不是普通文件，跳过")});
    QCOMPARE(listing.files.size(), 2);
    const fleet::ReportFile& big = listing.files[0];
    QCOMPARE(big.name, QStringLiteral("big.json"));
    QCOMPARE(big.problem, QStringLiteral("超过 64 KiB"));
    QVERIFY(big.bytes.isEmpty());
    const fleet::ReportFile& report = listing.files[1];
    QCOMPARE(report.name, QStringLiteral("展示机-07.json"));
    QCOMPARE(report.problem, QString());
    QCOMPARE(report.bytes, second);
    // The server's time for the file, never the time the report claims.
    QCOMPARE(report.modified.toSecsSinceEpoch(), QFileInfo(onDisk).lastModified().toSecsSinceEpoch());
    QCOMPARE(follow::parseReport(report.bytes).report->reportedAt.date().year(), 2020);

    // A GET is bounded even where the listing said nothing of the length.
    follow::DavShare share(follow::davCollection(url));
    const QList<follow::DavFile> read =
        share.fetch({QUrl(url + QStringLiteral("/big.json")), QUrl(url + QStringLiteral("/展示机-07.json"))},
                    fleet::kLargestReport);
    QCOMPARE(read.size(), 2);
    QVERIFY(read[0].tooLarge);
    QVERIFY(read[0].bytes.isEmpty());
    QCOMPARE(read[1].bytes, second);
}

void TestDav::aFailureIsSaidNamingTheServer_data()
{
    // `writing` chooses putReport or listReports. `path` is a server path or one of "tls" and
    // "closed", which are built by hand below. `said` is a fragment the message must contain.
    QTest::addColumn<bool>("writing");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("userInfo");
    QTest::addColumn<QString>("said");
    QTest::newRow("a full disk") << true << "/full/" << QString()
                                 << "/full/展示机-07.json”所在的服务器空间已满，没有写上（答复 507）";
    QTest::newRow("a wrong password")
        << true << "/private/"
        << "shop:wrong-pw"
        << "/private/展示机-07.json”要求用户名和密码，网址里没有写或者写得不对（答复 401）";
    QTest::newRow("no password, listing")
        << false << "/private/" << QString()
        << "/private/”要求用户名和密码，网址里没有写或者写得不对（答复 401）";
    QTest::newRow("writes forbidden")
        << true << "/readonly/" << QString()
        << "/readonly/展示机-07.json”不允许 PUT（答复 403）：这个账号在服务器上没有这个权限";
    // nginx answers a PUT into no folder with a 500 (Apache with a 409, said as such).
    QTest::newRow("no such folder, writing") << true << "/reports/gone/" << QString()
                                             << "/reports/gone/展示机-07.json”答复 500 Internal Server Error";
    QTest::newRow("no such folder, listing")
        << false << "/reports/gone/" << QString() << "/reports/gone/”（答复 404）";
    QTest::newRow("no WebDAV, writing")
        << true << "/static/" << QString()
        << "/static/展示机-07.json”不接受 PUT（答复 405）：服务器上的这个位置没有打开 WebDAV";
    QTest::newRow("no WebDAV, listing")
        << false << "/static/" << QString()
        << "/static/”不接受 PROPFIND（答复 405）：服务器上的这个位置没有打开 WebDAV";
    QTest::newRow("an untrusted certificate, writing")
        << true << "tls" << QString() << "所在服务器的证书没有通过检查，没有连接";
    QTest::newRow("an untrusted certificate, listing")
        << false << "tls" << QString() << "所在服务器的证书没有通过检查，没有连接";
    QTest::newRow("no server, writing") << true << "closed"
                                        << "shop:secret-pw"
                                        << "：那里没有服务器在运行";
    QTest::newRow("no server, listing") << false << "closed"
                                        << "shop:secret-pw"
                                        << "：那里没有服务器在运行";
}

// The URL given to the code carries the credentials, while `shown` is the same address without
// them, as the message must name it.
void TestDav::aFailureIsSaidNamingTheServer()
{
    SKIP_WITHOUT_NGINX();
    QFETCH(bool, writing);
    QFETCH(QString, path);
    QFETCH(QString, userInfo);
    QFETCH(QString, said);
    DavServer server;
    QVERIFY2(server.running(), qPrintable(server.errorLog()));
    QString url = server.url(path, userInfo);
    QString shown = server.url(path);
    if (path == QLatin1String("tls")) {
        url = shown = server.tlsUrl(QStringLiteral("/reports/"));
    }
    // A free port is taken by listening and then closed, so nothing answers there when the report
    // is written or listed.
    if (path == QLatin1String("closed")) {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const int closed = probe.serverPort();
        probe.close();
        url = QStringLiteral("http://%1@127.0.0.1:%2/reports/").arg(userInfo).arg(closed);
        shown = QStringLiteral("http://127.0.0.1:%1/reports/").arg(closed);
    }
    const QString message =
        writing ? follow::putReport(url, QStringLiteral("展示机-07.json"),
                                    reportOf(QStringLiteral("展示机-07"), QStringLiteral("5999元")))
                : fleet::listReports(url).error;
    // The message must contain the fragment and, after an opening quote, the server address
    // without credentials. No trace of the user name or password may appear.
    QVERIFY2(message.contains(said), qPrintable(message));
    // The server named as a person wrote it, without the user name and password.
    QVERIFY2(message.contains(QStringLiteral("“") + shown), qPrintable(message));
    QVERIFY2(!message.contains(QLatin1String("-pw")) && !message.contains(QLatin1String("shop:")),
             qPrintable(message));
}

void TestDav::aServerThatDiesMidUploadKeepsTheOldReport_data()
{
    // The network layer sends a write cut off once more on a new connection: what that meets.
    QTest::addColumn<bool>("portClosed");
    QTest::newRow("the port closed, as a server gone") << true;
    QTest::newRow("connections taken and dropped") << false;
}

// Writes an old report directly, then sends a much larger one through a loopback proxy that
// forwards only a third of the bytes and then stops nginx. After a restart, the old report must be
// there whole.
void TestDav::aServerThatDiesMidUploadKeepsTheOldReport()
{
    SKIP_WITHOUT_NGINX();
    QFETCH(bool, portClosed);
    DavServer server;
    QVERIFY2(server.running(), qPrintable(server.errorLog()));
    const QByteArray old = reportOf(QStringLiteral("展示机-07"), QStringLiteral("5999元"));
    QCOMPARE(
        follow::putReport(server.url(QStringLiteral("/reports/")), QStringLiteral("展示机-07.json"), old),
        QString());

    // Between this machine and the server: a third of the new report reaches the server, and the
    // server is killed there; after it, the way in is closed or drops whoever comes.
    follow::MachineReport larger;
    larger.host = QStringLiteral("展示机-07");
    larger.reportedAt = QDateTime::currentDateTime();
    // 20000 characters make the new report far larger than the old one, so a third of it is still
    // a substantial partial upload.
    larger.status.product = QString(20000, QLatin1Char('x'));
    const QByteArray next = follow::reportBytes(larger);
    QTcpServer proxy;
    QVERIFY(proxy.listen(QHostAddress::LocalHost));
    const quint16 proxyPort = proxy.serverPort();
    // Shared by reference with the proxy's handlers. QVERIFY(killed) after putReport shows the
    // handlers ran while the write was in progress.
    qint64 passed = 0;
    bool killed = false;
    QObject::connect(&proxy, &QTcpServer::newConnection, &proxy, [&] {
        while (QTcpSocket* const client = proxy.nextPendingConnection()) {
            // Once the server is down, every new connection, including the network layer's retry,
            // is aborted at once.
            if (killed) {
                client->abort();
                continue;
            }
            // Parented to the client socket, so the upstream connection is deleted along with it.
            auto* const upstream = new QTcpSocket(client);
            upstream->connectToHost(QHostAddress::LocalHost, quint16(server.port()));
            QVERIFY(upstream->waitForConnected(5000));
            // nginx's replies are relayed back to the client unchanged.
            QObject::connect(upstream, &QTcpSocket::readyRead, client,
                             [=] { client->write(upstream->readAll()); });
            QObject::connect(client, &QTcpSocket::readyRead, client, [&, client, upstream] {
                if (killed) {
                    client->abort();
                    return;
                }
                const QByteArray data = client->readAll();
                // `room` is what may still pass of the first third; data.left() with no room left
                // sends nothing. For example, with a 30000-byte report, 10000 bytes may pass: a
                // 4000-byte read after 8000 have passed forwards 2000 and triggers the kill.
                const qint64 room = next.size() / 3 - passed;
                upstream->write(data.left(room));
                passed += std::min<qint64>(room, data.size());
                if (passed >= next.size() / 3) {
                    // Lets the forwarded third reach nginx before it is stopped.
                    upstream->waitForBytesWritten(5000);
                    server.stop();
                    killed = true;
                    if (portClosed) {
                        proxy.close();
                    }
                    client->abort();
                }
            });
        }
    });
    const QString problem = follow::putReport(QStringLiteral("http://127.0.0.1:%1/reports/").arg(proxyPort),
                                              QStringLiteral("展示机-07.json"), next);
    QVERIFY(killed);
    QCOMPARE(problem,
             QStringLiteral("“http://127.0.0.1:%1/reports/展示机-07.json”没有传完就断开了").arg(proxyPort));
    // Back up, the server has the old report whole.
    QVERIFY2(server.start(), qPrintable(server.errorLog()));
    // Exactly one file whose bytes equal the old report, so the cut-off upload did not replace or
    // add to it.
    const fleet::ReportListing listing = fleet::listReports(server.url(QStringLiteral("/reports/")));
    QCOMPARE(listing.error, QString());
    QCOMPARE(listing.files.size(), 1);
    QCOMPARE(listing.files[0].bytes, old);
}

void TestDav::aListingIsReadAsOutsideInput()
{
    // The canned listing mixes in hostile entries: the collection itself, a percent-escaped name,
    // an absolute URL on the same host, another folder, a "../" escape, a subfolder, another
    // scheme and port, a collection named like a report, a file whose length lies, one without a
    // modification time, and a text file.
    CannedServer server;
    const QString url = server.url("/reports/");
    const QByteArray props = kFileProps;
    const QByteArray listing = multistatus(
        member("/reports/", "<D:resourcetype><D:collection/></D:resourcetype>") +
        member("/reports/%E5%B1%95%E7%A4%BA%E6%9C%BA-01.json", props) +
        member("http://127.0.0.1:" + QByteArray::number(server.port()) + "/reports/b.json", props) +
        member("/other/c.json", props) + member("/reports/../etc/d.json", props) +
        member("/reports/sub/e.json", props) + member("https://127.0.0.1:1/reports/f.json", props) +
        member("/reports/dir.json/", "<D:resourcetype><D:collection/></D:resourcetype>") +
        member("/reports/lies.json", props) +
        member("/reports/untimed.json", "<D:resourcetype/><D:getcontentlength>10</D:getcontentlength>",
               "<D:getlastmodified/>") +
        member("/reports/readme.txt", props));
    // Anything not listed here is answered with 404. The server records every request, so the test
    // can confirm nothing outside /reports/ was fetched.
    server.setAnswers({
        {"PROPFIND /reports/", listing},
        {"GET /reports/%E5%B1%95%E7%A4%BA%E6%9C%BA-01.json", served("{\"a\":1}   ")},
        {"GET /reports/b.json", served("{\"b\":2}   ")},
        // Said to be ten bytes in the listing; sent without a length, and far longer.
        {"GET /reports/lies.json",
         "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + QByteArray(fleet::kLargestReport * 2, ' ')},
        {"GET /reports/untimed.json", served("{\"u\":3}   ")},
        {"PROPFIND /page/", "HTTP/1.1 207 Multi-Status\r\nContent-Length: 15\r\n\r\n<html></html>\r\n"},
    });
    const fleet::ReportListing found = fleet::listReports(url);
    QCOMPARE(found.error, QString());
    QStringList names;
    QStringList problems;
    for (const fleet::ReportFile& file : found.files) {
        names << file.name;
        problems << file.problem;
    }
    // Expected in this order, not the listing's. The escaped name is decoded, and the absolute
    // same-host URL counts as inside the folder.
    QCOMPARE(names, (QStringList{QStringLiteral("b.json"), QStringLiteral("lies.json"),
                                 QStringLiteral("untimed.json"), QStringLiteral("展示机-01.json")}));
    // lies.json is caught by the bounded GET despite its listed length of 10. untimed.json, whose
    // time came back 404, gets a problem of its own.
    QCOMPARE(problems, (QStringList{QString(), QStringLiteral("超过 64 KiB"),
                                    QStringLiteral("服务器没有给出它的修改时间"), QString()}));
    QCOMPARE(found.files[0].bytes, QByteArray("{\"b\":2}   "));
    QCOMPARE(found.files[3].bytes, QByteArray("{\"a\":1}   "));
    // getlastmodified is read as UTC.
    QCOMPARE(found.files[3].modified, QDateTime(QDate(2026, 12, 18), QTime(5, 0, 47), QTimeZone::utc()));
    const QString there = QStringLiteral("http://127.0.0.1:%1").arg(server.port());
    // Absolute and "../" paths are resolved against the server before the check, so d.json is
    // reported at /etc. The collection itself and readme.txt are dropped without a word.
    QCOMPARE(found.skipped,
             (QStringList{QStringLiteral("“%1/other/c.json”不在报告的文件夹里，跳过").arg(there),
                          QStringLiteral("“%1/etc/d.json”不在报告的文件夹里，跳过").arg(there),
                          QStringLiteral("“%1/reports/sub/e.json”不在报告的文件夹里，跳过").arg(there),
                          QStringLiteral("“https://127.0.0.1:1/reports/f.json”不在报告的文件夹里，跳过"),
                          QStringLiteral("“dir.json”不是普通文件，跳过")}));
    // Nothing outside the collection was asked for.
    for (const QByteArray& asked : server.asked()) {
        QVERIFY2(asked.startsWith("PROPFIND /reports/") || asked.startsWith("GET /reports/"),
                 asked.constData());
    }

    // A listing cut at the number of files asked for says so; its folders are counted apart.
    follow::DavShare share(follow::davCollection(url));
    const follow::DavListing two = share.list(2, [](const QString&) { return true; });
    QCOMPARE(two.error, QString());
    QStringList kept;
    for (const follow::DavEntry& entry : two.entries) {
        kept << entry.name;
    }
    QCOMPARE(kept, (QStringList{QStringLiteral("展示机-01.json"), QStringLiteral("b.json"),
                                QStringLiteral("dir.json")}));
    QVERIFY(two.cut);
    const follow::DavListing folders =
        share.list(0, [](const QString& name) { return name == QLatin1String("dir.json"); });
    QVERIFY(folders.entries.isEmpty());
    QVERIFY(folders.cut);
    // A page that is no listing is said to be none.
    const fleet::ReportListing page = fleet::listReports(server.url("/page/"));
    QVERIFY2(page.error.contains(QStringLiteral("的答复不是完整的 WebDAV 文件列表（答复 207）")),
             qPrintable(page.error));
    QVERIFY(page.files.isEmpty());
}

void TestDav::aServerThatDoesNotAnswerIsLetGo()
{
    // It takes every connection and says nothing.
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    const QUrl collection =
        follow::davCollection(QStringLiteral("http://127.0.0.1:%1/reports").arg(silent.serverPort()));
    // The messages for both the PUT and the listing end with "超过 1 秒没有回应" after the quoted
    // address, so the first duration is the one applied to a peer that never answers.
    follow::DavShare share(collection, {std::chrono::seconds(1), std::chrono::seconds(5)});
    const QString said = QStringLiteral("超过 1 秒没有回应");
    const QString written = share.put(QStringLiteral("展示机-07.json"), "{}");
    QVERIFY2(written.endsWith(QStringLiteral("/reports/展示机-07.json”") + said), qPrintable(written));
    const follow::DavListing listing = share.list(10, [](const QString&) { return true; });
    QVERIFY2(listing.error.endsWith(QStringLiteral("/reports/”") + said), qPrintable(listing.error));
}

// A GUI-less main, so the tests run under a core application whose event loop drives the sockets
// and the network calls.
QTEST_GUILESS_MAIN(TestDav)
#include "tst_dav.moc"
