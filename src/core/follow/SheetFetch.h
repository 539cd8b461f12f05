#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QNetworkRequest>
#include <QString>
#include <QUrl>

#include <chrono>

// A sheet on a web server: fetched within deadlines and a size, asked only for what changed.
namespace follow {

// The largest sheet fetched; a larger one is refused, never cut.
inline constexpr qint64 kLargestFetchedSheet = qint64(20) << 20;
inline constexpr int kMostRedirects = 5;

struct FetchLimits {
    std::chrono::milliseconds stall{std::chrono::seconds(15)}; // no byte for this long, connecting too
    std::chrono::milliseconds whole{std::chrono::seconds(60)};
};

// What the server said last, so that an unchanged sheet costs nothing.
struct Validators {
    QString etag;
    QString lastModified;
};

struct FetchResult {
    enum class Kind { Fetched, Unchanged, Failed };
    Kind kind = Kind::Failed;
    QByteArray bytes;
    QString fileName; // as the sheet reader tells a workbook from a text file
    Validators validators;
    QString error; // in a few Chinese words
};

// Whether text names a sheet on a web server rather than a file.
bool isWebSource(const QString& text);
// A source as it is shown and kept where others may read it: an address without the user name and
// password it may carry; anything else as it is.
QString displaySource(const QString& source);

// A request to a web server as every one here is made: the stall deadline of limits, this program's
// name, and no compression, so that the length the server says is the length of what is read.
// Redirects are the caller's to allow.
QNetworkRequest webRequest(const QUrl& url, const FetchLimits& limits);

// An HTTP date as servers write Last-Modified and getlastmodified ("Fri, 18 Dec 2026 05:00:47
// GMT"), or an invalid time.
QDateTime httpDate(const QString& text);

// Fetches url (http or https), following at most five redirects and never from https to http,
// with the system's certificate checks; asks with validators and reports Unchanged on 304. Only a
// body known to be whole is Fetched: its length said and met, or sent in chunks, or over HTTP/2.
FetchResult fetchSheet(const QUrl& url, const Validators& validators, const FetchLimits& limits = {});

} // namespace follow
