#include "core/follow/SheetFetch.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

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

FetchResult fetchSheet(const QUrl& url, const Validators& validators, const FetchLimits& limits)
{
    FetchResult result;
    QNetworkAccessManager network;
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(kMostRedirects);
    request.setTransferTimeout(int(limits.stall.count()));
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("murello-wallpaper"));
    if (!validators.etag.isEmpty()) {
        request.setRawHeader("If-None-Match", validators.etag.toLatin1());
    }
    if (!validators.lastModified.isEmpty()) {
        request.setRawHeader("If-Modified-Since", validators.lastModified.toLatin1());
    }
    const std::unique_ptr<QNetworkReply> reply(network.get(request));
    QEventLoop loop;
    QTimer whole;
    whole.setSingleShot(true);
    bool pastDeadline = false;
    bool tooLarge = false;
    qint64 announced = 0;
    QObject::connect(&whole, &QTimer::timeout, &loop, [&] {
        pastDeadline = true;
        reply->abort();
    });
    // Refused as soon as it is known to be too large: by what the server announces, else by what came.
    QObject::connect(reply.get(), &QNetworkReply::downloadProgress, &loop,
                     [&](qint64 received, qint64 total) {
                         if (received > kLargestFetchedSheet || total > kLargestFetchedSheet) {
                             tooLarge = true;
                             announced = std::max(received, total);
                             reply->abort();
                         }
                     });
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    whole.start(limits.whole);
    if (!reply->isFinished()) {
        loop.exec();
    }

    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QString where = url.toDisplayString();
    if (tooLarge) {
        result.error = QStringLiteral("“%1”的表格有 %2，超过 %3 的上限")
                           .arg(where, sizeText(announced), sizeText(kLargestFetchedSheet));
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
    result.bytes = reply->readAll();
    // A body shorter than the server said is a cut transfer, not a sheet.
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && length.toLongLong() != result.bytes.size()) {
        result.error = QStringLiteral("“%1”没有传完就断开了：只传来 %2 字节，服务器说有 %3 字节")
                           .arg(where)
                           .arg(result.bytes.size())
                           .arg(length.toLongLong());
        result.bytes.clear();
        return result;
    }
    result.kind = FetchResult::Kind::Fetched;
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

} // namespace follow
