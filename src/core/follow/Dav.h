#pragma once

#include "core/follow/SheetFetch.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QNetworkAccessManager>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

// A folder on a web server the shop already runs, as WebDAV serves it (nginx's and Apache's DAV
// modules): files written whole, listed with the server's own times, and read within bounds.
namespace follow {

// A member of a collection as the server lists it.
struct DavEntry {
    QString name; // the last part of its address, decoded: "shop-07.json"
    QUrl url;     // where it is read from, with the collection's user name and password
    bool collection = false;
    QDateTime modified; // getlastmodified, by the server's clock; invalid when it gave none
    qint64 length = -1; // getcontentlength; -1 when it gave none
};

struct DavListing {
    QList<DavEntry> entries; // the members wanted, in the server's order: files and folders, at
                             // most the number asked of each
    bool cut = false;        // more were listed than asked for: the rest are not kept
    QStringList outside;     // addresses the listing gave that are not directly in the collection
    int outsideCount = 0;    // how many those were; outside keeps the first hundred
    QString error;           // the collection could not be listed; then entries is empty
};

struct DavFile {
    QByteArray bytes;
    bool tooLarge = false; // past the bound: what came is let go
    QDateTime modified;    // the answer's Last-Modified; invalid when none
    QString error;         // in a few Chinese words; empty when read whole
};

// One WebDAV collection ("http://host/reports/"), asked over one set of connections. Every request
// keeps SheetFetch's deadlines and certificate checks, follows no redirect, and names the server
// in its messages without the user name and password.
class DavShare {
public:
    explicit DavShare(const QUrl& collection, const FetchLimits& limits = {});

    // Writes bytes as fileName in the collection, whole or not at all: PUT to "fileName.part", then
    // MOVE onto fileName with Overwrite, which a file-backed server does by renaming. A server that
    // refuses MOVE where it took the PUT (403, 405, 501) gets a plain PUT of fileName instead, as
    // whole as its own PUT is.
    // Empty when written, else why not.
    QString put(const QString& fileName, const QByteArray& bytes);

    // PROPFIND with Depth 1: the members whose name wanted takes, at most most files and most folders.
    DavListing list(int most, const std::function<bool(const QString& name)>& wanted);

    // GETs each of files, a few at a time, each bounded to largest bytes; in the order given.
    QList<DavFile> fetch(const QList<QUrl>& files, qint64 largest);

    // The collection as messages name it.
    QString where() const;

private:
    QUrl m_collection;
    FetchLimits m_limits;
    QNetworkAccessManager m_network;
};

// The collection at url (a trailing "/" added where missing), or an invalid URL when url is no
// http(s) address with a host.
QUrl davCollection(const QString& url);

// Writes a machine's report as fileName into the collection at url; empty when written, else why not.
QString putReport(const QString& url, const QString& fileName, const QByteArray& bytes);

} // namespace follow
