#include "core/follow/SheetFetch.h"

#include <QTimeZone>

#include <QLocale>

#include <QEventLoop>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace follow {

namespace {

QString sizeText(qint64 bytes)
{
    return QStringLiteral("%1 MB").arg(double(bytes) / (1 << 20), 0, 'f', 1);
}

} // namespace

bool isWebSource(const QString& text)
{
    return text.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
           text.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

QString displaySource(const QString& source)
{
    if (!isWebSource(source)) {
        return source;
    }
    const QUrl url(source);
    return url.userInfo().isEmpty() ? source : url.toDisplayString(QUrl::RemoveUserInfo);
}

QNetworkRequest webRequest(const QUrl& url, const FetchLimits& limits)
{
    QNetworkRequest request(url);
    request.setTransferTimeout(int(limits.stall.count()));
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("murello-wallpaper"));
    request.setRawHeader("Accept-Encoding", "identity");
    return request;
}

QDateTime httpDate(const QString& text)
{
    QDateTime at =
        QLocale::c().toDateTime(text.simplified(), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'"));
    if (at.isValid()) {
        at.setTimeZone(QTimeZone::utc());
        return at;
    }
    return QDateTime::fromString(text.simplified(), Qt::RFC2822Date);
}

namespace {

// What is taken from the network at a time: a body past the limit is refused after at most this
// much more, not after what a fast server sends while the refusal waits its turn.
constexpr qint64 kReadPiece = 256 * 1024;

// One question to the server; asked afresh (past any cache on the way) when fresh is set.
FetchResult fetchOnce(const QUrl& url, const Validators& validators, const FetchLimits& limits, bool fresh)
{
    FetchResult result;
    QNetworkAccessManager network;
    QNetworkRequest request = webRequest(url, limits);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(kMostRedirects);
    if (fresh) {
        request.setRawHeader("Cache-Control", "no-cache");
        request.setRawHeader("Pragma", "no-cache");
    }
    if (!validators.etag.isEmpty()) {
        request.setRawHeader("If-None-Match", validators.etag.toLatin1());
    }
    if (!validators.lastModified.isEmpty()) {
        request.setRawHeader("If-Modified-Since", validators.lastModified.toLatin1());
    }
    const std::unique_ptr<QNetworkReply> reply(network.get(request));
    reply->setReadBufferSize(kReadPiece);
    QEventLoop loop;
    QTimer whole;
    whole.setSingleShot(true);
    bool pastDeadline = false;
    bool tooLarge = false;
    qint64 announced = 0; // the length the server gave for a body refused by it
    QByteArray body;
    QObject::connect(&whole, &QTimer::timeout, &loop, [&] {
        pastDeadline = true;
        reply->abort();
    });
    // Refused as soon as it is known to be too large: by what the server announces, else by what
    // came; what came is let go at once.
    const auto refuse = [&] {
        tooLarge = true;
        body = QByteArray();
        reply->abort();
    };
    QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, &loop, [&] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > kLargestFetchedSheet) {
            announced = length.toLongLong();
            refuse();
        }
    });
    QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, [&] {
        while (!tooLarge && reply->bytesAvailable() > 0) {
            body += reply->read(std::min(reply->bytesAvailable(), kLargestFetchedSheet + 1 - body.size()));
            if (body.size() > kLargestFetchedSheet) {
                refuse();
            }
        }
    });
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    whole.start(limits.whole);
    if (!reply->isFinished()) {
        loop.exec();
    }
    if (!tooLarge) {
        body += reply->read(kLargestFetchedSheet + 1 - body.size());
        tooLarge = body.size() > kLargestFetchedSheet || reply->bytesAvailable() > 0;
    }

    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QString where = url.toDisplayString(QUrl::RemoveUserInfo);
    // Said in the same words at every read of the same fault, whatever amount had come by then.
    if (tooLarge) {
        result.error =
            announced > 0
                ? QStringLiteral("“%1”的表格有 %2，超过 %3 的上限")
                      .arg(where, sizeText(announced), sizeText(kLargestFetchedSheet))
                : QStringLiteral("“%1”的表格超过 %2 的上限").arg(where, sizeText(kLargestFetchedSheet));
        return result;
    }
    if (pastDeadline) {
        result.error = QStringLiteral("“%1”在 %2 秒内没有传完")
                           .arg(where)
                           .arg(std::chrono::duration_cast<std::chrono::seconds>(limits.whole).count());
        return result;
    }
    if (status == 304) {
        result.kind = FetchResult::Kind::Unchanged;
        result.validators = validators;
        return result;
    }
    if (reply->error() == QNetworkReply::TooManyRedirectsError) {
        result.error = QStringLiteral("“%1”转到别处超过 %2 次").arg(where).arg(kMostRedirects);
        return result;
    }
    if (reply->error() == QNetworkReply::OperationCanceledError ||
        reply->error() == QNetworkReply::TimeoutError) {
        result.error = QStringLiteral("“%1”超过 %2 秒没有回应")
                           .arg(where)
                           .arg(std::chrono::duration_cast<std::chrono::seconds>(limits.stall).count());
        return result;
    }
    if (reply->error() == QNetworkReply::RemoteHostClosedError) {
        result.error = QStringLiteral("“%1”没有传完就断开了").arg(where);
        return result;
    }
    if (status >= 400) {
        result.error = QStringLiteral("服务器对“%1”答复 %2 %3")
                           .arg(where)
                           .arg(status)
                           .arg(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString());
        return result;
    }
    if (reply->error() != QNetworkReply::NoError) {
        result.error = QStringLiteral("读不到“%1”：%2").arg(where, reply->errorString());
        return result;
    }
    // A body shorter than the server said is a cut transfer, not a sheet; one whose end only the
    // closing connection marks cannot be told from a cut one.
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && length.toLongLong() != body.size()) {
        result.error = QStringLiteral("“%1”没有传完就断开了：传来的不到服务器说的 %2 字节")
                           .arg(where)
                           .arg(length.toLongLong());
        return result;
    }
    const bool chunked = reply->rawHeader("Transfer-Encoding").toLower().contains("chunked");
    if (!length.isValid() && !chunked && !reply->attribute(QNetworkRequest::Http2WasUsedAttribute).toBool()) {
        result.error = QStringLiteral("“%1”的答复没有说明长度，断开时传完了没有无从知道，没有采用"
                                      "（请让服务器给出 Content-Length 或分块传送）")
                           .arg(where);
        return result;
    }
    const QByteArray encoding = reply->rawHeader("Content-Encoding").trimmed().toLower();
    if (!encoding.isEmpty() && encoding != "identity") {
        result.error = QStringLiteral("服务器把“%1”压缩成 %2 传来，这里只读不压缩的表格")
                           .arg(where, QString::fromLatin1(encoding));
        return result;
    }
    result.kind = FetchResult::Kind::Fetched;
    result.bytes = std::move(body);
    result.validators.etag = QString::fromLatin1(reply->rawHeader("ETag"));
    result.validators.lastModified = QString::fromLatin1(reply->rawHeader("Last-Modified"));
    const QUrl final = reply->url();
    result.fileName = QFileInfo(final.path()).fileName();
    if (QFileInfo(result.fileName).suffix().isEmpty()) {
        result.fileName = result.bytes.startsWith("PK\x03\x04") ? QStringLiteral("sheet.xlsx")
                                                                : QStringLiteral("sheet.csv");
    }
    return result;
}

} // namespace

FetchResult fetchSheet(const QUrl& url, const Validators& validators, const FetchLimits& limits)
{
    const bool cached = !validators.etag.isEmpty() || !validators.lastModified.isEmpty();
    FetchResult result = fetchOnce(url, validators, limits, false);
    // "Not modified" to a question that named no copy says nothing of the sheet: it is asked for
    // again, whole, past any cache on the way.
    if (result.kind == FetchResult::Kind::Unchanged && !cached) {
        result = fetchOnce(url, {}, limits, true);
        if (result.kind == FetchResult::Kind::Unchanged) {
            result = {};
            result.error = QStringLiteral("服务器对“%1”只答复 304（没有改动），不给出表格本身")
                               .arg(url.toDisplayString(QUrl::RemoveUserInfo));
        }
    }
    return result;
}

} // namespace follow
