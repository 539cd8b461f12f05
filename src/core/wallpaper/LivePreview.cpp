/*
 * Composes preview frames on a worker thread. request stores the newest request under the lock,
 * replacing any not yet taken, and wakes run; run takes it, composes it through a LastBackground
 * cache kept on the worker's own stack, and hands the frame to the delivery unless a stop came
 * meanwhile. compose picks the size to draw at, attaches the price card read against the price the
 * record draws, composes the wallpaper, and lists the texts that do not fit, plus the price when
 * the page reads it otherwise than typed.
 */
#include "core/wallpaper/LivePreview.h"

#include "core/catalog/NotebookCatalog.h"
#include "core/page/FormLabels.h"
#include "core/page/PageFields.h"
#include "core/page/PriceReading.h"
#include "core/wallpaper/Composer.h"
#include "core/wallpaper/FormReading.h"

#include "core/artwork/Backgrounds.h"
#include "core/imaging/EmbeddedImages.h"
#include "core/imaging/ShopPicture.h"
#include "core/page/Pages.h"

#include <algorithm>

#include <utility>

namespace {

// The background last used, kept while the theme and the size stay the same: decoded at the
// design size, drawn (or a shop's picture cut to cover) at another. One for both pages: a second
// would hold a frame's memory for the page that is not shown.
class LastBackground {
public:
    // Wraps loader so that a key already held at the same size is answered from m_image without
    // decoding or drawing again. The lambda captures this, so it is called only while the cache
    // lives; run uses it within one turn of its loop.
    BackgroundLoader loaderFor(Page page, QSize size, const BackgroundLoader& loader)
    {
        const bool desktop = page == Page::Desktop;
        const bool designSize = size == pageEntry(page).designSize;
        return [this, page, desktop, designSize, size, loader](QStringView key) {
            // The page's letter goes before the key, so one key on both pages is never taken for
            // the same image: a key k is held as Dk or Nk.
            const QString name = QString(desktop ? QLatin1Char('D') : QLatin1Char('N')) + key.toString();
            // A null image is never reused, so a load that failed is tried again on the next call.
            if (m_key != name || m_size != size || m_image.isNull()) {
                m_image = QImage(); // freed before the next one is made
                // At the design size the picture is used as decoded; at any other size the
                // loader's picture is cut to cover it, or the theme's background is drawn at it.
                if (designSize) {
                    m_image = loader    ? loader(key)
                              : desktop ? imaging::LoadDesktopImage(key)
                                        : imaging::LoadNotebookImage(key);
                } else {
                    m_image =
                        loader ? imaging::coverPicture(loader(key), size) : drawnBackground(page, key, size);
                }
                m_key = name;
                m_size = size;
            }
            return m_image;
        };
    }

private:
    // Finds the theme whose backgroundKey is key and draws its background by its index in the
    // table; a key in no theme gives a null image.
    static QImage drawnBackground(Page page, QStringView key, QSize size)
    {
        const auto matches = [key](const WallpaperTheme& theme) {
            return theme.backgroundKey == key;
        };
        if (page == Page::Desktop) {
            const auto theme = std::find_if(kDesktopThemeTable.begin(), kDesktopThemeTable.end(), matches);
            return theme == kDesktopThemeTable.end()
                       ? QImage()
                       : artwork::drawDesktopBackground(std::size_t(theme - kDesktopThemeTable.begin()),
                                                        size);
        }
        const auto theme = std::find_if(kNotebookThemeTable.begin(), kNotebookThemeTable.end(), matches);
        return theme == kNotebookThemeTable.end()
                   ? QImage()
                   : artwork::drawNotebookBackground(std::size_t(theme - kNotebookThemeTable.begin()), size);
    }

    QString m_key;
    QSize m_size;
    QImage m_image;
};

Page pageOf(const PreviewRequest& request)
{
    return std::holds_alternative<DesktopWallpaperInfo>(request.info) ? Page::Desktop : Page::Notebook;
}

QSize wallpaperSizeOf(const PreviewRequest& request)
{
    // An empty wallpaperSize stands for the page's design size.
    return request.wallpaperSize.isEmpty() ? pageEntry(pageOf(request)).designSize : request.wallpaperSize;
}

// The size the pane's picture is composed at: the wallpaper's, or at another size than the design
// its shape at twice the target's pixels, which scales down as smoothly and draws in a few ms.
QSize composedSizeOf(const PreviewRequest& request)
{
    const QSize wallpaper = wallpaperSizeOf(request);
    if (wallpaper == pageEntry(pageOf(request)).designSize || request.target.isEmpty()) {
        return wallpaper;
    }
    // A 2560 x 1440 wallpaper for a 400 x 300 target: room is 800 x 600, too small for it, so the
    // picture is composed at 800 x 450; expandedTo keeps each side at least 1.
    const QSize room = request.target * 2;
    return room.width() >= wallpaper.width() && room.height() >= wallpaper.height()
               ? wallpaper
               : wallpaper.scaled(room, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

} // namespace

LivePreview::LivePreview(Delivery deliver, BackgroundLoader loader)
    : m_deliver(std::move(deliver))
    , m_loader(std::move(loader))
    , m_worker([this](const std::stop_token& stop) { run(stop); })
{}

// The wait in run watches the stop token, so an idle worker returns at once. m_worker is declared
// last, so it is destroyed first and joins before the other members go.
LivePreview::~LivePreview()
{
    m_worker.request_stop();
    m_wake.notify_all();
}

// Overwrites any request the worker has not taken yet; the notify comes after the lock is
// released, so the woken worker need not wait on it.
void LivePreview::request(PreviewRequest request)
{
    {
        const std::scoped_lock guard(m_lock);
        m_pending = std::move(request);
    }
    m_wake.notify_one();
}

PreviewFrame LivePreview::compose(const PreviewRequest& request, const BackgroundLoader& loader)
{
    PreviewFrame frame;
    frame.serial = request.serial;
    const Page page = pageOf(request);
    const bool desktop = page == Page::Desktop;
    const QSize full = wallpaperSizeOf(request);
    const QSize composed = composedSizeOf(request);
    const Stage stage(pageEntry(page).designSize, full);
    QImage wallpaper;
    QList<AnchoredTexts> groups;
    // The card as of the moment, or, where it cannot be drawn as typed, none and the reasons.
    const QDateTime at = request.at.isValid() ? request.at : QDateTime::currentDateTime();
    // Works on either record: gathers its problems and notes and, when a card was typed, reads it
    // against the price the record draws at the moment at, each card problem going into refusals.
    // Returns its copy of info with the card set.
    const auto withCard = [&](auto info) {
        frame.refusals << info.textProblems;
        frame.notes << info.textNotes;
        if (!request.card.isEmpty()) {
            const pricecard::PriceCardReading card =
                pricecard::readPriceCard(request.card, page, drawnPriceFen(info), at);
            for (const pricecard::FieldProblem& problem : card.problems) {
                frame.refusals << problem.line();
            }
            frame.notes << card.notes;
            if (!card.card.window.isEmpty()) {
                frame.notes << QStringLiteral("促销日期没写年份，读作：%1").arg(card.card.window);
            }
            info.card = card.card;
        }
        return info;
    };
    // The record with its card is what gets composed and laid out, so the card's items count among
    // the overflows.
    WallpaperRecord record = desktop
                                 ? WallpaperRecord(withCard(std::get<DesktopWallpaperInfo>(request.info)))
                                 : WallpaperRecord(withCard(std::get<NotebookWallpaperInfo>(request.info)));
    wallpaper = composeWallpaper(record, composed, loader);
    groups = desktop ? desktopTextGroups(std::get<DesktopWallpaperInfo>(record))
                     : notebookTextGroups(std::get<NotebookWallpaperInfo>(record));
    const bool shrink = desktop ? std::get<DesktopWallpaperInfo>(request.info).shrinkToFit
                                : std::get<NotebookWallpaperInfo>(request.info).shrinkToFit;
    // Measured on the stage from the design size to the full size, so the outlines are in the
    // wallpaper's own pixels even when the picture is composed smaller.
    frame.overflows = anchoredOverflows(groups, shrink, stage);
    // A price drawn otherwise than it is typed is pointed at like a text that does not fit.
    if (const QString note = priceReadingNote(request.priceField, page); !note.isEmpty()) {
        const QString label = fieldLabel(page, FieldKey::Price);
        QRect outline;
        // The last text with the price's label decides the outline; with none it stays an empty
        // rectangle.
        for (const AnchoredTexts& group : groups) {
            for (const PlacedText& text : group.texts) {
                if (text.field == label) {
                    outline = stage.placing(group.anchor).mapRect(text.outline).toAlignedRect();
                }
            }
        }
        // Keeps what follows the first full-width colon; without one, indexOf gives -1 and mid(0)
        // keeps the whole note.
        const qsizetype colon = note.indexOf(QStringLiteral("："));
        frame.overflows << TextOverflow{label, outline, note.mid(colon + 1)};
    }
    // With no picture there is nothing to outline on, so the overflows go while refusals and notes
    // stay.
    if (wallpaper.isNull()) {
        frame.overflows.clear();
        return frame;
    }
    frame.fullSize = full;
    frame.picture = request.target.isEmpty()
                        ? wallpaper
                        : wallpaper.scaled(request.target, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return frame;
}

void LivePreview::run(const std::stop_token& stop)
{
    // Lives on the worker thread alone, so it needs no lock.
    LastBackground cache;
    while (true) {
        PreviewRequest next;
        {
            std::unique_lock guard(m_lock);
            // Returns false only when a stop was asked with nothing pending; the predicate also
            // guards against spurious wakes.
            if (!m_wake.wait(guard, stop, [this] { return m_pending.has_value(); })) {
                return;
            }
            next = std::move(*m_pending);
            m_pending.reset();
        }
        PreviewFrame frame = compose(next, cache.loaderFor(pageOf(next), composedSizeOf(next), m_loader));
        // A frame finished after the destructor asked to stop is dropped, so nothing reaches an
        // owner being torn down.
        if (stop.stop_requested()) {
            return;
        }
        m_deliver(std::move(frame));
    }
}
