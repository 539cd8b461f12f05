/*
 * Shows the live preview and what is wrong with it. PreviewPicture keeps the last PreviewFrame it
 * was given and paints its picture scaled to fit, centred across and flush with the top, with a
 * red frame round each overflowing text box mapped from wallpaper to widget coordinates.
 * PreviewPane stacks that picture above a red problems label, a notes label and the shrink check
 * box. showFrame drops frames older than the one shown, rewrites the labels and the spoken
 * description, and emits frameShown. fitPicture gives the picture whatever height the rows below
 * leave, capped at 16:10 of the pane's width, and runs on resize and whenever the label texts
 * change.
 */
#include "gui/PreviewPane.h"

#include "core/system/ProgramSettings.h"

#include <QCheckBox>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

PreviewPicture::PreviewPicture(QWidget* parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    // Its height is fixed by PreviewPane::fitPicture, so only the width follows the layout.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed); // the pane sets the height
    setAccessibleName(QStringLiteral("壁纸预览"));
}

QSize PreviewPicture::sizeHint() const
{
    // 250 is 400 * 10 / 16, the same cap fitPicture applies.
    return {400, 250}; // a 1920 x 1200 wallpaper at its largest; 1920 x 1080 leaves a band
}

QSize PreviewPicture::targetSize() const
{
    // For example, a 400 x 250 widget at a device pixel ratio of 1.5 asks for a 600 x 375 picture.
    const qreal ratio = devicePixelRatioF();
    return QSize(qRound(width() * ratio), qRound(height() * ratio));
}

void PreviewPicture::setFrame(const PreviewFrame& frame)
{
    m_frame = frame;
    update();
}

QRectF PreviewPicture::pictureArea() const
{
    // Without a wallpaper size there is nothing to scale, so both this and mapFromWallpaper give
    // an empty rectangle.
    if (m_frame.fullSize.isEmpty()) {
        return {};
    }
    // For example, 1920 x 1080 into 400 x 250 scales by 400/1920 to 400 x 225 at x 0, leaving a
    // 25-pixel band at the bottom; 1920 x 1200 into 500 x 250 becomes 400 x 250 at x 50.
    const QSizeF shown = QSizeF(m_frame.fullSize).scaled(QSizeF(size()), Qt::KeepAspectRatio);
    return QRectF(QPointF((width() - shown.width()) / 2, 0), shown);
}

QRectF PreviewPicture::mapFromWallpaper(const QRectF& box) const
{
    const QRectF area = pictureArea();
    if (area.isEmpty()) {
        return {};
    }
    // One factor serves both axes because the aspect ratio is kept: 400 / 1920 maps a box at (960,
    // 540) sized 192 x 108 to (200, 112.5) sized 40 x 22.5, shifted by the area's corner.
    const qreal scale = area.width() / m_frame.fullSize.width();
    return QRectF(area.topLeft() + box.topLeft() * scale, box.size() * scale);
}

void PreviewPicture::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // A frame without a picture shows a grey field with a centred note and no red frames.
    if (m_frame.picture.isNull()) {
        painter.fillRect(rect(), palette().color(QPalette::Mid));
        painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("无法预览"));
        return;
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(pictureArea(), m_frame.picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0xE0, 0x10, 0x10), 2));
    painter.setBrush(Qt::NoBrush);
    for (const TextOverflow& overflow : m_frame.overflows) {
        // Grown by a pixel on each side so the 2-pixel pen lies around the box rather than over
        // its edge.
        painter.drawRect(mapFromWallpaper(overflow.outline).adjusted(-1, -1, 1, 1));
    }
}

void PreviewPicture::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Reaches the pane's pictureResized through the connection made in PreviewPane's constructor.
    Q_EMIT resized();
}

PreviewPane::PreviewPane(QWidget* parent)
    : QWidget(parent)
{
    setAccessibleName(QStringLiteral("实时预览"));
    auto* const layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_picture = new PreviewPicture(this);
    layout->addWidget(m_picture);
    m_problems = new QLabel(this);
    m_problems->setWordWrap(true);
    m_problems->setFocusPolicy(Qt::NoFocus);
    m_problems->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Only WindowText is recoloured, so the problems read in red while the notes keep the window's
    // colour.
    QPalette warning = m_problems->palette();
    warning.setColor(QPalette::WindowText, QColor(0xC0, 0x10, 0x10));
    m_problems->setPalette(warning);
    layout->addWidget(m_problems);
    // What was read otherwise than typed (a date's year, an invisible space taken out): said in
    // the window's own colour, since nothing is wrong.
    m_notes = new QLabel(this);
    m_notes->setWordWrap(true);
    m_notes->setFocusPolicy(Qt::NoFocus);
    m_notes->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_notes->hide();
    layout->addWidget(m_notes);
    m_shrink = new QCheckBox(QStringLiteral("自动缩小超长文字(&S)"), this);
    m_shrink->setToolTip(QStringLiteral("超出边框的文字缩小到放得下为止（最小到原来的 60%），"
                                        "预览和生成的壁纸都这样画。"));
    // Set before the toggled connection below, so loading the stored choice neither writes it back
    // nor emits shrinkToFitChanged.
    m_shrink->setChecked(platform::ProgramSettings().flag(platform::Setting::ShrinkToFit));
    layout->addWidget(m_shrink);
    // The stretch takes any height left under the check box, keeping the rows packed under the
    // picture.
    layout->addStretch(1);
    connect(m_picture, &PreviewPicture::resized, this, &PreviewPane::pictureResized);
    connect(m_shrink, &QCheckBox::toggled, this, [this](bool shrink) {
        // Each toggle is stored at once, so the next run starts with the same choice.
        platform::ProgramSettings().setValue(platform::Setting::ShrinkToFit, shrink);
        Q_EMIT shrinkToFitChanged(shrink);
    });
}

bool PreviewPane::shrinkToFit() const
{
    return m_shrink->isChecked();
}

void PreviewPane::showFrame(const PreviewFrame& frame)
{
    // Only a strictly older serial is dropped; a frame with the serial already shown still
    // replaces it.
    if (frame.serial < m_picture->frame().serial) {
        return;
    }
    m_picture->setFrame(frame);
    // Refusals come first, then one line per overflowing box.
    QStringList lines = frame.refusals;
    for (const TextOverflow& overflow : frame.overflows) {
        lines << overflow.line();
    }
    const QString text = lines.join(QLatin1Char('\n'));
    const QString notes = frame.notes.join(QLatin1Char('\n'));
    // The labels' heights depend on their text, so the picture is refitted only when a text
    // changes.
    if (text != m_problems->text() || notes != m_notes->text()) {
        m_problems->setText(text);
        m_notes->setText(notes);
        // An empty notes label is hidden, so that it claims no spacing in the layout.
        m_notes->setVisible(!notes.isEmpty());
        fitPicture();
    }
    // Screen readers hear what the red frames show, and the notes after.
    const QStringList description =
        (lines.isEmpty() ? QStringList{QStringLiteral("所有文字都在边框内。")} : lines) + frame.notes;
    const QString spoken = description.join(QStringLiteral("；"));
    m_picture->setAccessibleDescription(spoken);
    setAccessibleDescription(spoken);
    // Emitted for every frame taken, even one whose texts leave the labels unchanged.
    Q_EMIT frameShown(frame.serial);
}

void PreviewPane::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fitPicture();
}

void PreviewPane::fitPicture()
{
    // The lines and the choice stay in view below the picture, however wide and low the pane.
    const int spacing = std::max(0, layout()->spacing());
    // Two spacings are counted whatever the labels hold: picture to problems label and problems
    // label to the rows below.
    int below = m_shrink->sizeHint().height() + 2 * spacing;
    for (const QLabel* const label : {m_problems, m_notes}) {
        if (!label->text().isEmpty()) {
            // heightForWidth gives -1 when a label cannot tell, hence the floor of 0; the visible
            // notes label brings one more spacing.
            below += std::max(0, label->heightForWidth(width())) + (label == m_notes ? spacing : 0);
        }
    }
    // For a 400-pixel width the cap is 250: a 500-pixel pane with 80 below gets 250, a 200-pixel
    // pane gets 120, and one shorter than the rows below gets 0.
    m_picture->setFixedHeight(std::clamp(height() - below, 0, width() * 10 / 16));
}
