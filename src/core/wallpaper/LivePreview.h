#pragma once

#include "core/pricecard/PriceCard.h"
#include "core/text/TextFit.h"
#include "core/wallpaper/Composition.h"
#include "core/wallpaper/DesktopWallpaper.h"
#include "core/wallpaper/NotebookWallpaper.h"

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QSize>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <variant>

// A form to show in the preview pane: its record, and the size to scale the wallpaper to.
struct PreviewRequest {
    quint64 serial = 0; // larger for later requests
    std::variant<DesktopWallpaperInfo, NotebookWallpaperInfo> info;
    QSize target;                    // in device pixels; the aspect ratio is kept within it
    QSize wallpaperSize;             // the wallpaper's; empty: the page's design size
    pricecard::PriceCardFields card; // as typed in the window's panel
    QDateTime at;                    // the moment the card is read as of; invalid: now
    QString priceField;              // the price as typed, to say when the page reads it otherwise
};

// A composed preview: the wallpaper the form's Preview writes, scaled, and what does not fit.
struct PreviewFrame {
    quint64 serial = 0;
    QImage picture; // null when the wallpaper could not be composed
    QSize fullSize; // the wallpaper's own size, which the outlines are in
    QList<TextOverflow> overflows;
    QStringList refusals; // the values that cannot be drawn as typed: the card's leave the card out
    // What the reading took out unseen, and the promotion's window in full dates where a year was
    // not written ("促销 2026年12月25日 至 2027年1月3日").
    QStringList notes;
};

// Composes previews on a thread of its own, so typing never waits for drawing. Only the latest
// request is kept: one that has not started when a newer one comes is dropped. Each frame is
// handed to deliver on the worker thread.
class LivePreview {
public:
    using Delivery = std::function<void(PreviewFrame frame)>;

    // loader: the pages' embedded backgrounds when empty. The last background is kept decoded (or
    // drawn, at another size), so a keystroke costs only the texts.
    explicit LivePreview(Delivery deliver, BackgroundLoader loader = {});
    ~LivePreview(); // waits for a frame in flight; delivers nothing after
    LivePreview(const LivePreview&) = delete;
    LivePreview& operator=(const LivePreview&) = delete;

    void request(PreviewRequest request);

    // The frame of a request, composed on the caller's thread. At the design size it is the
    // wallpaper scaled down; at another size the wallpaper is drawn small, at no more than twice
    // the target's pixels, with the same layout and the same texts fitted as at full size.
    static PreviewFrame compose(const PreviewRequest& request, const BackgroundLoader& loader);

private:
    void run(const std::stop_token& stop);

    Delivery m_deliver;
    BackgroundLoader m_loader;
    std::mutex m_lock;
    std::condition_variable_any m_wake;
    std::optional<PreviewRequest> m_pending;
    std::jthread m_worker; // last: started once the rest is ready, stopped first
};
