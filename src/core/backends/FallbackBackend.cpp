/*
 * Decides on each call: a portal that answers is used for that call, else the wrapped backend, and
 * its failure reason is copied as this one's.
 */
#include "core/backends/FallbackBackend.h"

#include "core/backends/PortalBackend.h"

namespace platform {

bool FallbackBackend::setWallpaper(const QString& path)
{
    if (PortalBackend::answers(m_commands)) {
        PortalBackend portal(m_commands);
        return portal.setWallpaper(path) || fail(portal.failureReason());
    }
    if (!m_next) {
        return fail(QStringLiteral("没有识别出当前的桌面环境"));
    }
    return m_next->setWallpaper(path) || fail(m_next->failureReason());
}

} // namespace platform
