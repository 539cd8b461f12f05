#pragma once

#include "core/history/PriceHistory.h"
#include "core/pricecard/PriceCard.h"
#include "core/pricecard/PriceChecks.h"
#include "core/wallpaper/Composition.h"
#include "core/wallpaper/OutputFlow.h"
#include "gui/dialog/TemplateDialog.h"

#include <QIcon>
#include <QImage>
#include <QRect>
#include <QRgb>
#include <QStringView>

#include <functional>
#include <future>
#include <span>
#include <utility>

// How the window checks the crossed-out prices it draws: against the price history in the data
// folder, strict as its settings say.
pricecard::PriceChecking windowPriceChecking();

// The frame both wallpaper pages share: the page icon, a back buffer made once at the page's
// template size and painted from, Enter and Esc swallowed, and the Exit button.
class WallpaperPage : public platform::TemplateDialog {
    Q_OBJECT
public:
    // Light grey of the page surface and of the header painted into it.
    static constexpr QRgb kFaceColor = 0xFFF0F0F0;

    WallpaperPage(const platform::DialogTemplate& dialogTemplate, imaging::OutputServices& services);
    ~WallpaperPage() override;

    // The back buffer, once its header is painted.
    const QImage& backBuffer() const;

    // Whether Preview and Generate shrink texts that run out of their boxes.
    void setShrinkToFit(bool shrink) { m_shrinkToFit = shrink; }
    bool shrinkToFit() const { return m_shrinkToFit; }

    // What the price card shows beyond the price, as typed in the window's "促销与二维码" panel for
    // this page; Preview and Generate draw it as of the moment they are clicked.
    void setPriceCardFields(const pricecard::PriceCardFields& fields) { m_priceCard = fields; }
    const pricecard::PriceCardFields& priceCardFields() const { return m_priceCard; }

    // Whether the crossed-out price the page's card draws at now may stand, as a batch checks a
    // row's: Generate refuses what it refuses, the live preview says it. A page without a form of
    // prices crosses nothing out.
    virtual pricecard::PriceCheck checkPrices(const QDateTime& /*now*/,
                                              const pricecard::PriceChecking& /*checking*/) const
    {
        return {};
    }

    // The size Preview and Generate make the wallpaper at; empty for the page's design size.
    void setWallpaperSize(QSize size) { m_wallpaperSize = size; }
    QSize wallpaperSize() const { return m_wallpaperSize; }

    // Asked when Generate is clicked, before the save dialog; false leaves the form to be changed.
    using GenerateCheck = std::function<bool()>;
    void setGenerateCheck(GenerateCheck check) { m_generateCheck = std::move(check); }

    // The slogan of both page headers.
    static constexpr QStringView kSlogan = u"桌面壁纸随意定制";

    // A picture of the header, drawn stretched into rect.
    struct HeaderLogo {
        QStringView key;
        QRect rect;
    };
    using LogoLoader = QImage (*)(QStringView key);

protected:
    // The page's renderer on the form as it is now: into the preview file at destination, else
    // through the save dialog.
    virtual imaging::OutputResult RenderForm(const QString& destination) = 0;
    // Puts the page's price card into info as of now; false, once a message has said which values
    // (of the card, or the form's texts in info) cannot be drawn as typed and why, when it cannot.
    bool applyPriceCard(WallpaperTexts& info, Page page, qint64 priceFen);
    // What Generate does once the file stands: records shown in the price history, saying once a
    // session when the history cannot take it.
    imaging::SavedAction historyRecorder(history::Shown shown);
    // The Preview and Generate buttons of both pages.
    void OnBnClickedPreview();
    void OnBnClickedGenerate();

    enum class HeaderPainting {
        Now,
        // On a thread of lower priority while the window is built and shown; the buffer is read
        // again only once it has finished.
        InBackground,
    };
    // Paints the header into the back buffer: the light surface, the slogan in colour from origin,
    // then each logo that loads; a logo that does not load is left out.
    void paintHeader(QRgb sloganColor, QPoint sloganOrigin, LogoLoader loader,
                     std::span<const HeaderLogo> logos, HeaderPainting when = HeaderPainting::Now);

    // The frame's steps: icon, then the back buffer at the page's size as created.
    bool OnInitDialog() override;
    bool PreTranslateMessage(const QKeyEvent& event) override;
    // The Exit button: deletes the preview file and closes the main window.
    void OnCancel() override;
    void OnPaint(QPainter& painter, const QRect& updateRect) override;

    imaging::OutputServices& m_services;
    QIcon m_hIcon;
    QImage m_memDC;
    int m_bufWidth = 0;
    int m_bufHeight = 0;

private:
    void waitForHeader() const;

    bool m_shrinkToFit = false;
    QSize m_wallpaperSize;
    pricecard::PriceCardFields m_priceCard;
    GenerateCheck m_generateCheck;

    // Destroyed before the buffer it paints into.
    std::future<void> m_headerPainted;
};
