#include "core/follow/Dav.h"

#include <QEventLoop>
#include <QLocale>
#include <QNetworkReply>
#include <QTimeZone>
#include <QTimer>
#include <QXmlStreamReader>

#include <algorithm>
#include <vector>

namespace follow {

namespace {

// What is taken from the network at a time, as for sheets.
constexpr qint64 kReadPiece = 256 * 1024;
// Requests under way at once: what the network layer opens to one server.
constexpr int kInFlight = 6;
// A listing is read as it comes and only its members wanted are kept; past this much it is no
// folder of reports.
constexpr qint64 kLargestListing = qint64(256) << 20;
// The most addresses outside the collection that are said one by one.
constexpr int kMostOutsideSaid = 100;
// The longest text of one element of a listing kept; an address or a date is far shorter.
constexpr qsizetype kLongestListingText = 8192;

// What one request came back with.
struct Answer {
    int status = 0;
    QString reason;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QString errorString;
    bool pastDeadline = false;
    bool tooLarge = false;
    bool stopped = false; // the reader had what it wanted and let the rest go
    qint64 sent = 0;      // the most of the request's body the network layer had sent
    QByteArray body;
    qint64 length = -1; // the Content-Length the server gave
    QDateTime lastModified;
    QByteArray location;
};

// One request to make: its answer's body is kept up to largest bytes, or handed piece by piece to
// reader (false from it: enough).
struct Call {
    QNetworkRequest request;
    QByteArray verb;
    QByteArray body;
    qint64 largest = 0;
    std::function<bool(const QByteArray&)> reader;
    Answer answer;
    int readerStatus = 0; // the reader is given the body of an answer with this status alone; 0: any
};

// Makes calls, at most inFlight at a time, each within limits' whole deadline (the stall deadline is
// the request's own).
void run(QNetworkAccessManager& network, std::vector<Call>& calls, const FetchLimits& limits, int inFlight)
{
    if (calls.empty()) {
        return;
    }
    QEventLoop loop;
    std::size_t next = 0;
    int running = 0;
    std::function<void()> startNext;
    startNext = [&] {
        const std::size_t index = next++;
        ++running;
        // Owned by the network; let go once its answer is taken.
        QNetworkReply* const reply =
            network.sendCustomRequest(calls[index].request, calls[index].verb, calls[index].body);
        reply->setReadBufferSize(kReadPiece);
        auto* const whole = new QTimer(reply);
        whole->setSingleShot(true);
        const auto taken = std::make_shared<qint64>(0);
        const auto take = [&calls, index, reply, taken] {
            Call& call = calls[index];
            Answer& answer = call.answer;
            while (!answer.tooLarge && !answer.stopped && reply->bytesAvailable() > 0) {
                const QByteArray piece = reply->read(std::min(reply->bytesAvailable(), kReadPiece));
                *taken += piece.size();
                if (*taken > call.largest) {
                    answer.tooLarge = true;
                    answer.body = QByteArray();
                    reply->abort();
                } else if (call.reader) {
                    // Another answer's body (an error page) is let go unread.
                    const bool wanted = call.readerStatus == 0 ||
                                        reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() ==
                                            call.readerStatus;
                    if (wanted && !call.reader(piece)) {
                        answer.stopped = true;
                        reply->abort();
                    }
                } else {
                    answer.body += piece;
                }
            }
        };
        QObject::connect(whole, &QTimer::timeout, reply, [&calls, index, reply] {
            calls[index].answer.pastDeadline = true;
            reply->abort();
        });
        QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [&calls, index, reply] {
            Call& call = calls[index];
            const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
            if (length.isValid() && length.toLongLong() > call.largest && !call.answer.tooLarge) {
                call.answer.tooLarge = true;
                reply->abort();
            }
        });
        QObject::connect(reply, &QNetworkReply::readyRead, reply, take);
        QObject::connect(reply, &QNetworkReply::uploadProgress, reply, [&calls, index](qint64 sent, qint64) {
            Answer& answer = calls[index].answer;
            answer.sent = std::max(answer.sent, sent);
        });
        const auto done = std::make_shared<bool>(false);
        QObject::connect(reply, &QNetworkReply::finished, &loop, [&, index, reply, done, take] {
            if (*done) {
                return;
            }
            *done = true;
            take();
            Answer& answer = calls[index].answer;
            answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            answer.reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
            answer.error = reply->error();
            answer.errorString = reply->errorString();
            const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
            answer.length = length.isValid() ? length.toLongLong() : -1;
            answer.lastModified = reply->header(QNetworkRequest::LastModifiedHeader).toDateTime();
            answer.location = reply->rawHeader("Location");
            reply->deleteLater();
            --running;
            if (next < calls.size()) {
                startNext();
            } else if (running == 0) {
                loop.quit();
            }
        });
        whole->start(limits.whole);
    };
    while (next < calls.size() && running < inFlight) {
        startNext();
    }
    if (running > 0) {
        loop.exec();
    }
}

QString seconds(std::chrono::milliseconds duration)
{
    return QString::number(std::chrono::duration_cast<std::chrono::seconds>(duration).count());
}

// text with the password of url taken out, wherever the network layer put it.
QString scrubbed(QString text, const QUrl& url)
{
    if (!url.password().isEmpty()) {
        text.replace(url.password(QUrl::FullyEncoded), QStringLiteral("***"));
        text.replace(url.password(), QStringLiteral("***"));
    }
    return text;
}

// Why answer is no success for verb at url, in a few Chinese words naming the server without the
// user name and password; empty when it is one.
QString problemOf(const Answer& answer, const QUrl& url, const QByteArray& verb, const FetchLimits& limits)
{
    const QString where = url.toDisplayString(QUrl::RemoveUserInfo);
    if (answer.pastDeadline) {
        return QStringLiteral("“%1”在 %2 秒内没有传完").arg(where, seconds(limits.whole));
    }
    // Let go by a reader that had enough: no fault of the server's.
    const bool cancelled = answer.error == QNetworkReply::OperationCanceledError && !answer.stopped;
    if (cancelled || answer.error == QNetworkReply::TimeoutError) {
        return QStringLiteral("“%1”超过 %2 秒没有回应").arg(where, seconds(limits.stall));
    }
    // A connection lost with part of the body sent is sent once more on a new one by the network
    // layer; whether that meets a closed port, a reset as it connects or a close is down to timing,
    // and the server went away in the middle all the same.
    const bool cutOff =
        answer.status == 0 && answer.sent > 0 && answer.error != QNetworkReply::NoError && !answer.stopped;
    if (cutOff || answer.error == QNetworkReply::RemoteHostClosedError) {
        return QStringLiteral("“%1”没有传完就断开了").arg(where);
    }
    if (answer.error == QNetworkReply::ConnectionRefusedError) {
        return QStringLiteral("连不上“%1”：那里没有服务器在运行").arg(where);
    }
    if (answer.error == QNetworkReply::SslHandshakeFailedError) {
        return QStringLiteral("“%1”所在服务器的证书没有通过检查，没有连接：%2")
            .arg(where, scrubbed(answer.errorString, url));
    }
    const int status = answer.status;
    if (status == 0 && answer.error != QNetworkReply::NoError && !answer.stopped) {
        return QStringLiteral("连不上“%1”：%2").arg(where, scrubbed(answer.errorString, url));
    }
    if (status >= 200 && status < 300) {
        return {};
    }
    const QString method = QString::fromLatin1(verb);
    switch (status) {
    case 401:
        return QStringLiteral("“%1”要求用户名和密码，网址里没有写或者写得不对（答复 401）").arg(where);
    case 403:
        return QStringLiteral("“%1”不允许 %2（答复 403）：这个账号在服务器上没有这个权限").arg(where, method);
    case 404:
        return QStringLiteral("服务器上没有“%1”（答复 404）").arg(where);
    case 405:
    case 501:
        return QStringLiteral("“%1”不接受 %2（答复 %3）：服务器上的这个位置没有打开 WebDAV")
            .arg(where, method)
            .arg(status);
    case 409:
        return QStringLiteral("服务器上没有“%1”所在的文件夹（答复 409）").arg(where);
    case 507:
        return QStringLiteral("“%1”所在的服务器空间已满，没有写上（答复 507）").arg(where);
    default:
        break;
    }
    if (status >= 300 && status < 400) {
        const QUrl elsewhere = url.resolved(QUrl::fromEncoded(answer.location));
        return QStringLiteral("“%1”转到了“%2”（答复 %3）：请直接写转到的地址")
            .arg(where, elsewhere.toDisplayString(QUrl::RemoveUserInfo))
            .arg(status);
    }
    return QStringLiteral("服务器对“%1”答复 %2 %3").arg(where).arg(status).arg(answer.reason);
}

// The code of an HTTP status line ("HTTP/1.1 200 OK").
int statusCode(const QString& line)
{
    const QStringList parts = line.simplified().split(QLatin1Char(' '));
    return parts.size() >= 2 ? parts[1].toInt() : 0;
}

// A multistatus answer read as it comes: its responses turned into the collection's members.
class Multistatus {
public:
    Multistatus(const QUrl& collection, int most, const std::function<bool(const QString&)>& wanted)
        : m_collection(collection)
        , m_most(most)
        , m_wanted(wanted)
    {}

    // Takes the next piece; false once no more is wanted (enough members, or no multistatus).
    bool feed(const QByteArray& piece)
    {
        m_xml.addData(piece);
        while (!m_xml.atEnd()) {
            switch (m_xml.readNext()) {
            case QXmlStreamReader::StartElement:
                if (!opened()) {
                    return false;
                }
                break;
            case QXmlStreamReader::EndElement:
                if (!closed()) {
                    return false;
                }
                break;
            case QXmlStreamReader::Characters:
                if (m_text.size() < kLongestListingText) {
                    m_text += m_xml.text();
                }
                break;
            default:
                break;
            }
        }
        if (m_xml.hasError() && m_xml.error() != QXmlStreamReader::PrematureEndOfDocumentError) {
            m_broken = true;
            return false;
        }
        return true;
    }

    // Whether what came was a whole multistatus, or one cut short by having enough.
    bool whole() const { return !m_broken && (m_listing.cut || m_ended); }

    DavListing& listing() { return m_listing; }

private:
    // The DAV element's local name; another namespace's elements are kept apart by a mark.
    QString nameOf() const
    {
        return m_xml.namespaceUri() == QLatin1String("DAV:") ? m_xml.name().toString()
                                                             : QStringLiteral("?") + m_xml.name().toString();
    }
    bool within(const char* name) const
    {
        return m_open.size() >= 2 && m_open[m_open.size() - 2] == QLatin1String(name);
    }

    bool opened()
    {
        m_open << nameOf();
        m_text.clear();
        const QString& name = m_open.back();
        if (m_open.size() == 1 && name != QLatin1String("multistatus")) {
            m_broken = true;
            return false;
        }
        if (name == QLatin1String("response") && within("multistatus")) {
            m_response = {};
        } else if (name == QLatin1String("propstat") && within("response")) {
            m_found = {};
        } else if (name == QLatin1String("collection") && within("resourcetype")) {
            m_found.collection = true;
        }
        return true;
    }

    bool closed()
    {
        if (m_open.isEmpty()) {
            return true;
        }
        const QString name = m_open.back();
        const QString text = m_text.trimmed();
        bool more = true;
        if (name == QLatin1String("href") && within("response")) {
            m_response.href = text;
        } else if (name == QLatin1String("getlastmodified") && within("prop")) {
            m_found.modified = text;
        } else if (name == QLatin1String("getcontentlength") && within("prop")) {
            m_found.length = text;
        } else if (name == QLatin1String("status") && within("propstat")) {
            m_found.status = statusCode(text);
        } else if (name == QLatin1String("propstat") && within("response")) {
            // A property counts where the server says it has it.
            if (m_found.status >= 200 && m_found.status < 300) {
                m_response.collection = m_response.collection || m_found.collection;
                if (!m_found.modified.isEmpty()) {
                    m_response.modified = m_found.modified;
                }
                if (!m_found.length.isEmpty()) {
                    m_response.length = m_found.length;
                }
            }
        } else if (name == QLatin1String("response") && within("multistatus")) {
            more = member();
        } else if (name == QLatin1String("multistatus") && m_open.size() == 1) {
            m_ended = true;
        }
        m_open.removeLast();
        m_text.clear();
        return more;
    }

    // The response just read as a member of the collection; false once enough are kept.
    bool member()
    {
        if (m_response.href.isEmpty()) {
            return true;
        }
        const QUrl found = m_collection.resolved(QUrl(m_response.href));
        const QString base = m_collection.path(QUrl::FullyDecoded);
        const QString path = found.path(QUrl::FullyDecoded);
        const bool sameServer =
            found.scheme().compare(m_collection.scheme(), Qt::CaseInsensitive) == 0 &&
            found.host().compare(m_collection.host(), Qt::CaseInsensitive) == 0 &&
            found.port(m_collection.scheme() == QLatin1String("https") ? 443 : 80) ==
                m_collection.port(m_collection.scheme() == QLatin1String("https") ? 443 : 80);
        if (sameServer && (path == base || path + QLatin1Char('/') == base)) {
            return true; // the collection itself
        }
        QString name = path.mid(base.size());
        const bool slash = name.endsWith(QLatin1Char('/'));
        if (slash) {
            name.chop(1);
        }
        if (!sameServer || !path.startsWith(base) || name.isEmpty() || name.contains(QLatin1Char('/')) ||
            name == QLatin1String("..") || name == QLatin1String(".")) {
            if (m_listing.outside.size() < kMostOutsideSaid) {
                m_listing.outside << found.toDisplayString(QUrl::RemoveUserInfo);
            }
            ++m_listing.outsideCount;
            return true;
        }
        if (!m_wanted(name)) {
            return true;
        }
        // Files and folders are counted apart, so that folders cannot crowd out the files.
        const bool collection = m_response.collection || slash;
        int& counted = collection ? m_collections : m_files;
        if (counted >= m_most) {
            m_listing.cut = true;
            return false;
        }
        ++counted;
        DavEntry entry;
        entry.name = name;
        entry.url = m_collection;
        entry.url.setPath(base + name + (slash ? QStringLiteral("/") : QString()), QUrl::DecodedMode);
        entry.collection = collection;
        entry.modified = m_response.modified.isEmpty() ? QDateTime() : httpDate(m_response.modified);
        bool ok = false;
        const qint64 length = m_response.length.toLongLong(&ok);
        entry.length = ok && length >= 0 ? length : -1;
        m_listing.entries << entry;
        return true;
    }

    struct Found {
        int status = 0;
        bool collection = false;
        QString modified;
        QString length;
    };
    struct Response {
        QString href;
        bool collection = false;
        QString modified;
        QString length;
    };

    const QUrl m_collection;
    const int m_most;
    const std::function<bool(const QString&)>& m_wanted;
    QXmlStreamReader m_xml;
    QStringList m_open;
    QString m_text;
    Found m_found;
    Response m_response;
    DavListing m_listing;
    int m_files = 0;
    int m_collections = 0;
    bool m_broken = false;
    bool m_ended = false;
};

// Read and let go: what a server says to a write is not kept.
bool discard(const QByteArray&)
{
    return true;
}

} // namespace

QUrl davCollection(const QString& url)
{
    QUrl collection(url);
    if (!collection.isValid() || !isWebSource(url) || collection.host().isEmpty()) {
        return {};
    }
    if (!collection.path().endsWith(QLatin1Char('/'))) {
        collection.setPath(collection.path() + QLatin1Char('/'));
    }
    return collection;
}

DavShare::DavShare(const QUrl& collection, const FetchLimits& limits)
    : m_collection(collection)
    , m_limits(limits)
{}

QString DavShare::where() const
{
    return m_collection.toDisplayString(QUrl::RemoveUserInfo);
}

namespace {

QNetworkRequest davRequest(const QUrl& url, const FetchLimits& limits)
{
    QNetworkRequest request = webRequest(url, limits);
    // A write or a listing that is sent elsewhere is said, not repeated there.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    return request;
}

Call writing(const QNetworkRequest& request, const QByteArray& verb, const QByteArray& body = {})
{
    Call call{request, verb, body, kLargestListing, &discard, {}, 0};
    return call;
}

} // namespace

QString DavShare::put(const QString& fileName, const QByteArray& bytes)
{
    if (!m_collection.isValid()) {
        return QStringLiteral("“%1”不是 http:// 或 https:// 开头的网址").arg(where());
    }
    QUrl target = m_collection;
    target.setPath(m_collection.path(QUrl::FullyDecoded) + fileName, QUrl::DecodedMode);
    QUrl part = m_collection;
    part.setPath(m_collection.path(QUrl::FullyDecoded) + fileName + QStringLiteral(".part"),
                 QUrl::DecodedMode);

    std::vector<Call> calls;
    calls.push_back(writing(davRequest(part, m_limits), "PUT", bytes));
    run(m_network, calls, m_limits, 1);
    if (const QString problem = problemOf(calls[0].answer, target, "PUT", m_limits); !problem.isEmpty()) {
        return problem;
    }
    // Renamed onto the report in one step; Destination without the user name and password, which
    // the connection already carries.
    QNetworkRequest move = davRequest(part, m_limits);
    move.setRawHeader("Destination", target.adjusted(QUrl::RemoveUserInfo).toEncoded());
    move.setRawHeader("Overwrite", "T");
    calls.clear();
    calls.push_back(writing(move, "MOVE"));
    run(m_network, calls, m_limits, 1);
    const int status = calls[0].answer.status;
    if (status != 403 && status != 405 && status != 501) {
        return problemOf(calls[0].answer, target, "MOVE", m_limits);
    }
    // A server without MOVE: the report is written in place, and the part let go.
    calls.clear();
    calls.push_back(writing(davRequest(target, m_limits), "PUT", bytes));
    calls.push_back(writing(davRequest(part, m_limits), "DELETE"));
    run(m_network, calls, m_limits, 1);
    return problemOf(calls[0].answer, target, "PUT", m_limits);
}

DavListing DavShare::list(int most, const std::function<bool(const QString&)>& wanted)
{
    DavListing none;
    if (!m_collection.isValid()) {
        none.error = QStringLiteral("“%1”不是 http:// 或 https:// 开头的网址").arg(where());
        return none;
    }
    Multistatus reading(m_collection, most, wanted);
    QNetworkRequest request = davRequest(m_collection, m_limits);
    request.setRawHeader("Depth", "1");
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/xml; charset=utf-8"));
    const QByteArray question = "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                                "<D:propfind xmlns:D=\"DAV:\"><D:prop><D:resourcetype/><D:getlastmodified/>"
                                "<D:getcontentlength/></D:prop></D:propfind>";
    // Read as it comes, so that a long listing is never held whole; a body that is no multistatus
    // stops the reading at its first element.
    std::vector<Call> calls;
    calls.push_back(Call{request,
                         "PROPFIND",
                         question,
                         kLargestListing,
                         [&reading](const QByteArray& piece) { return reading.feed(piece); },
                         {},
                         207});
    run(m_network, calls, m_limits, 1);
    const Answer& answer = calls[0].answer;
    if (answer.status == 207 && answer.stopped && reading.listing().cut) {
        return reading.listing();
    }
    if (answer.tooLarge) {
        none.error = QStringLiteral("“%1”的列表超过 %2 MB，不像是报告的文件夹")
                         .arg(where())
                         .arg(kLargestListing >> 20);
        return none;
    }
    if (const QString problem = problemOf(answer, m_collection, "PROPFIND", m_limits); !problem.isEmpty()) {
        none.error = problem;
        return none;
    }
    if (answer.status != 207 || !reading.whole()) {
        none.error =
            QStringLiteral("“%1”的答复不是完整的 WebDAV 文件列表（答复 %2）").arg(where()).arg(answer.status);
        return none;
    }
    return reading.listing();
}

QList<DavFile> DavShare::fetch(const QList<QUrl>& files, qint64 largest)
{
    std::vector<Call> calls;
    calls.reserve(std::size_t(files.size()));
    for (const QUrl& file : files) {
        QNetworkRequest request = davRequest(file, m_limits);
        request.setRawHeader("Cache-Control", "no-cache");
        calls.push_back(Call{request, "GET", {}, largest, {}, {}, 0});
    }
    run(m_network, calls, m_limits, kInFlight);
    QList<DavFile> read;
    read.reserve(files.size());
    for (std::size_t i = 0; i < calls.size(); ++i) {
        Answer& answer = calls[i].answer;
        DavFile file;
        file.modified = answer.lastModified;
        if (answer.tooLarge) {
            file.tooLarge = true;
        } else if (QString problem = problemOf(answer, files[qsizetype(i)], "GET", m_limits);
                   !problem.isEmpty()) {
            file.error = std::move(problem);
        } else if (answer.length >= 0 && answer.length != answer.body.size()) {
            file.error = QStringLiteral("“%1”没有传完就断开了")
                             .arg(files[qsizetype(i)].toDisplayString(QUrl::RemoveUserInfo));
        } else {
            file.bytes = std::move(answer.body);
        }
        read << file;
    }
    return read;
}

QString putReport(const QString& url, const QString& fileName, const QByteArray& bytes)
{
    const QUrl collection = davCollection(url);
    if (!collection.isValid()) {
        return QStringLiteral("“%1”不是 http:// 或 https:// 开头的网址").arg(displaySource(url));
    }
    DavShare share(collection);
    return share.put(fileName, bytes);
}

} // namespace follow
