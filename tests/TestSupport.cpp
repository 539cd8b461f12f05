#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QPainter>

#include <sys/mount.h>
#include <unistd.h>

namespace testing {

SmallFilesystem::SmallFilesystem(const QString& where, qint64 bytes, bool readOnly)
    : m_path(where)
{
    if (::geteuid() != 0 || !QDir().mkpath(where)) {
        return;
    }
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0755";
    m_mounted = ::mount("tmpfs", QFile::encodeName(where).constData(), "tmpfs", readOnly ? MS_RDONLY : 0,
                        options.constData()) == 0;
}

SmallFilesystem::~SmallFilesystem()
{
    if (m_mounted) {
        ::umount2(QFile::encodeName(m_path).constData(), MNT_DETACH);
    }
}

QImage makePicture(int width, int height, QRgb base)
{
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(base);
    QPainter painter(&picture);
    painter.fillRect(QRect(0, 0, width / 3, height / 3), QColor(Qt::white));
    painter.fillRect(QRect(width / 2, height / 2, width / 4, height / 4), QColor(20, 200, 90));
    return picture;
}

QByteArray fileSignature(const QString& path, int bytes)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.read(bytes) : QByteArray();
}

} // namespace testing
