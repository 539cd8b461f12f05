#include "core/wallpaper/LivePreview.h"

#include "core/wallpaper/FormLabels.h"
#include "core/wallpaper/PriceReading.h"

#include "core/imaging/EmbeddedImages.h"

#include <utility>

namespace {

// The decoded background last used, kept while the theme stays the same. One for both pages: a
// second would hold a frame's memory for the page that is not shown.
class BackgroundCache {
public:
    BackgroundLoader loaderFor(bool desktop, const BackgroundLoader& loader)
    {
        return [this, desktop, loader](QStringView key) {
            const QString name = QString(desktop ? QLatin1Char('D') : QLatin1Char('N')) + key.toString();
            if (m_key != name || m_image.isNull()) {
                m_image = QImage(); // freed before the next one is decoded
                m_image = loader    ? loader(key)
                          : desktop ? imaging::LoadDesktopImage(key)
                                    : imaging::LoadNotebookImage(key);
                m_key = name;
            }
            return m_image;
        };
    }

private:
    QString m_key;
    QImage m_image;
};

} // namespace

LivePreview::LivePreview(Delivery deliver, BackgroundLoader loader)
    : m_deliver(std::move(deliver))
    , m_loader(std::move(loader))
    , m_worker([this](const std::stop_token& stop) { run(stop); })
{}

LivePreview::~LivePreview()
{
    m_worker.request_stop();
    m_wake.notify_all();
}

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
    QImage wallpaper;
    QList<PlacedText> texts;
    Page page = Page::Desktop;
    if (const auto* desktop = std::get_if<DesktopWallpaperInfo>(&request.info)) {
        wallpaper = composeDesktopWallpaper(*desktop, loader);
        texts = desktopPlacedTexts(*desktop);
        frame.overflows = textOverflows(texts, desktop->shrinkToFit, wallpaper.size());
    } else {
        NotebookWallpaperInfo notebook = std::get<NotebookWallpaperInfo>(request.info);
        wallpaper = composeNotebookWallpaper(notebook, loader);
        texts = notebookPlacedTexts(notebook);
        frame.overflows = textOverflows(texts, notebook.shrinkToFit, wallpaper.size());
        page = Page::Notebook;
    }
    // A price drawn otherwise than it is typed is pointed at like a text that does not fit.
    if (const QString note = priceReadingNote(request.priceField, page); !note.isEmpty()) {
        const QStringView label = page == Page::Desktop ? kPriceLabel : kNotebookPriceLabel;
        const auto price = std::find_if(texts.begin(), texts.end(),
                                        [&](const PlacedText& text) { return text.field == label; });
        const qsizetype colon = note.indexOf(QStringLiteral("："));
        frame.overflows << TextOverflow{label.toString(),
                                        price == texts.end() ? QRect() : price->outline.toAlignedRect(),
                                        note.mid(colon + 1)};
    }
    if (wallpaper.isNull()) {
        frame.overflows.clear();
        return frame;
    }
    frame.fullSize = wallpaper.size();
    frame.picture = request.target.isEmpty()
                        ? wallpaper
                        : wallpaper.scaled(request.target, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return frame;
}

void LivePreview::run(const std::stop_token& stop)
{
    BackgroundCache cache;
    while (true) {
        PreviewRequest next;
        {
            std::unique_lock guard(m_lock);
            if (!m_wake.wait(guard, stop, [this] { return m_pending.has_value(); })) {
                return;
            }
            next = std::move(*m_pending);
            m_pending.reset();
        }
        const bool desktop = std::holds_alternative<DesktopWallpaperInfo>(next.info);
        PreviewFrame frame = compose(next, cache.loaderFor(desktop, m_loader));
        if (stop.stop_requested()) {
            return;
        }
        m_deliver(std::move(frame));
    }
}
