#include "gui/pages/WallpaperPage.h"

#include "core/system/BackgroundWork.h"
#include "core/system/ProgramSettings.h"
#include "core/text/TextDrawing.h"
#include "core/text/TextFont.h"
#include "core/wallpaper/PreviewFile.h"
#include "gui/templates/Templates.h"

#include <QKeyEvent>
#include <QPainter>
#include <QRegion>

#include <vector>

namespace {

// The data folder's price history, opened once for the folder the window is given: the window's
// checks read it and its Generate writes to it. Only the window's thread asks for it.
const history::PriceHistory::Opening& windowHistory()
{
    static QString openedPath;
    static history::PriceHistory::Opening opened;
    if (const QString path = history::PriceHistory::defaultPath();
        openedPath.isNull() || path != openedPath) {
        opened = history::PriceHistory::open(path);
        openedPath = path;
    }
    return opened;
}

// Whether the history's trouble was said this session: once is enough, each wallpaper is saved anyway.
bool historyTroubleSaid = false;

} // namespace

pricecard::PriceChecking windowPriceChecking()
{
    pricecard::PriceChecking checking;
    checking.evidence = pricecard::evidenceOf(windowHistory().history);
    checking.strict = platform::ProgramSettings().flag(platform::Setting::StrictCheck);
    return checking;
}

imaging::SavedAction WallpaperPage::historyRecorder(history::Shown shown)
{
    return [this, shown = std::move(shown)](const QString& path) {
        const history::PriceHistory::Opening& opened = windowHistory();
        const QString problem = opened.history ? opened.history->recordPicture(shown, path) : opened.problem;
        if (historyTroubleSaid) {
            return;
        }
        QStringList lines;
        if (!opened.notice.isEmpty()) {
            lines << opened.notice + QStringLiteral("。");
        }
        if (!problem.isEmpty()) {
            lines << problem + QStringLiteral("；壁纸已保存，但没有记入价格记录。");
        }
        if (!lines.isEmpty()) {
            historyTroubleSaid = true;
            m_services.showWarning(lines.join(QLatin1Char('\n')));
        }
    };
}

WallpaperPage::WallpaperPage(const platform::DialogTemplate& dialogTemplate,
                             imaging::OutputServices& services)
    : TemplateDialog(dialogTemplate)
    , m_services(services)
    , m_hIcon(resources::appIcon())
{}

void WallpaperPage::OnBnClickedPreview()
{
    imaging::PreviewWallpaper(m_services,
                              [this](const QString& destination) { return RenderForm(destination); });
}

bool WallpaperPage::applyPriceCard(WallpaperTexts& info, Page page, qint64 priceFen)
{
    if (!info.textProblems.isEmpty()) {
        m_services.showWarning(QStringLiteral("有内容不能这样画，请先修改：\n") +
                               info.textProblems.join(QLatin1Char('\n')));
        return false;
    }
    if (m_priceCard.isEmpty()) {
        return true;
    }
    const QDateTime now = QDateTime::currentDateTime();
    const pricecard::PriceCardReading card = pricecard::readPriceCard(m_priceCard, page, priceFen, now);
    QStringList lines;
    for (const pricecard::FieldProblem& problem : card.problems) {
        lines << problem.line();
    }
    if (lines.isEmpty()) {
        if (const pricecard::PriceCheck check = checkPrices(now, windowPriceChecking()); check.refused()) {
            lines << check.problem;
        }
    }
    if (!lines.isEmpty()) {
        m_services.showWarning(QStringLiteral("“促销与二维码”里有内容不能这样画，请先修改：\n") +
                               lines.join(QLatin1Char('\n')));
        return false;
    }
    info.card = card.card;
    return true;
}

void WallpaperPage::OnBnClickedGenerate()
{
    if (m_generateCheck && !m_generateCheck()) {
        return;
    }
    RenderForm(QString());
}

WallpaperPage::~WallpaperPage()
{
    waitForHeader();
}

const QImage& WallpaperPage::backBuffer() const
{
    waitForHeader();
    return m_memDC;
}

void WallpaperPage::waitForHeader() const
{
    if (m_headerPainted.valid()) {
        m_headerPainted.wait();
    }
}

bool WallpaperPage::OnInitDialog()
{
    TemplateDialog::OnInitDialog();
    setWindowIcon(m_hIcon);
    // The page still has its template size here: the main window places it only afterwards.
    m_bufWidth = width();
    m_bufHeight = height();
    // In device pixels, so that on a scaled screen the header is as sharp as the controls' text;
    // painters on it still work in the page's own pixels.
    const qreal ratio = devicePixelRatioF();
    m_memDC = QImage(qRound(m_bufWidth * ratio), qRound(m_bufHeight * ratio), QImage::Format_RGB32);
    m_memDC.setDevicePixelRatio(ratio);
    if (!m_memDC.isNull()) {
        // A new buffer's memory is undefined; show the page surface until the header is painted.
        m_memDC.fill(kFaceColor);
    }
    return true;
}

bool WallpaperPage::PreTranslateMessage(const QKeyEvent& event)
{
    const int key = event.key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
        return true;
    }
    return TemplateDialog::PreTranslateMessage(event);
}

void WallpaperPage::OnCancel()
{
    imaging::removePreviewFile();
    if (QWidget* const mainWindow = window()) {
        mainWindow->close();
    }
}

void WallpaperPage::OnPaint(QPainter& painter, const QRect& updateRect)
{
    waitForHeader();
    const QRect buffered = m_memDC.isNull() ? QRect() : updateRect & QRect(0, 0, m_bufWidth, m_bufHeight);
    if (!buffered.isEmpty()) {
        const qreal ratio = m_memDC.devicePixelRatio();
        painter.drawImage(QRectF(buffered), m_memDC,
                          QRectF(buffered.x() * ratio, buffered.y() * ratio, buffered.width() * ratio,
                                 buffered.height() * ratio));
    }
    // A page placed larger than it was created shows plain surface beyond its buffer.
    for (const QRect& rest : QRegion(updateRect).subtracted(buffered)) {
        painter.fillRect(rest, QColor::fromRgb(kFaceColor));
    }
}

namespace {

void drawHeader(QImage& buffer, QRgb sloganColor, QPoint sloganOrigin, WallpaperPage::LogoLoader loader,
                std::span<const WallpaperPage::HeaderLogo> logos)
{
    buffer.fill(WallpaperPage::kFaceColor);
    QPainter painter(&buffer); // in the page's pixels, whatever the buffer's pixel ratio
    painter.setPen(QColor::fromRgba(sloganColor));
    imaging::drawString(painter, imaging::CreateTextFont(50, imaging::FontStyleBold),
                        WallpaperPage::kSlogan.toString(), QRectF(sloganOrigin, QSizeF(0, 0)));
    for (const WallpaperPage::HeaderLogo& logo : logos) {
        const QImage picture = loader(logo.key);
        if (picture.isNull() || logo.rect.isEmpty()) {
            continue;
        }
        // Shrunk by more than half, a logo is averaged down first: sampling it while drawing would
        // drop detail. Up to half, sampling is as good and much faster.
        const qreal ratio = buffer.devicePixelRatio();
        const QSize target = (QSizeF(logo.rect.size()) * ratio).toSize();
        if (picture.width() > 2 * target.width() || picture.height() > 2 * target.height()) {
            QImage averaged = picture.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            averaged.setDevicePixelRatio(ratio);
            painter.drawImage(logo.rect.topLeft(), averaged);
        } else {
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(logo.rect, picture);
        }
    }
}

} // namespace

void WallpaperPage::paintHeader(QRgb sloganColor, QPoint sloganOrigin, LogoLoader loader,
                                std::span<const HeaderLogo> logos, HeaderPainting when)
{
    waitForHeader();
    if (m_memDC.isNull()) {
        return;
    }
    if (when == HeaderPainting::Now) {
        drawHeader(m_memDC, sloganColor, sloganOrigin, loader, logos);
        return;
    }
    m_headerPainted =
        platform::runInBackground([&buffer = m_memDC, sloganColor, sloganOrigin, loader,
                                   ownLogos = std::vector<HeaderLogo>(logos.begin(), logos.end())] {
            drawHeader(buffer, sloganColor, sloganOrigin, loader, ownLogos);
        });
}
