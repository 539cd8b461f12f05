#pragma once

#include "core/wallpaper/LivePreview.h"

#include <QWidget>

class QCheckBox;
class QLabel;

// The picture of the live preview, scaled into the widget with its aspect ratio kept, and a red
// frame round each box whose text does not fit. It takes no focus.
class PreviewPicture : public QWidget {
    Q_OBJECT
public:
    explicit PreviewPicture(QWidget* parent);

    void setFrame(const PreviewFrame& frame);
    const PreviewFrame& frame() const { return m_frame; }
    // The size in device pixels that a picture should have to fill the widget.
    QSize targetSize() const;
    // Where a box of the wallpaper lies on the widget.
    QRectF mapFromWallpaper(const QRectF& box) const;

    QSize sizeHint() const override;

Q_SIGNALS:
    void resized();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QRectF pictureArea() const;

    PreviewFrame m_frame;
};

// The preview pane at the right of the main window: the picture, a line per text that does not fit
// in the form's own words, and the choice to shrink such texts. The picture is as wide as the pane
// and as tall as a 16:10 wallpaper at that width, or as the room above the lines leaves.
class PreviewPane : public QWidget {
    Q_OBJECT
public:
    explicit PreviewPane(QWidget* parent);

    // Shows frame unless a later one is already shown.
    void showFrame(const PreviewFrame& frame);

    PreviewPicture* picture() const { return m_picture; }
    QLabel* problems() const { return m_problems; }
    QLabel* notes() const { return m_notes; }
    QCheckBox* shrinkBox() const { return m_shrink; }
    bool shrinkToFit() const;
    quint64 shownSerial() const { return m_picture->frame().serial; }

Q_SIGNALS:
    void shrinkToFitChanged(bool shrink);
    // A frame has replaced the one shown; its picture is painted next.
    void frameShown(quint64 serial);
    void pictureResized();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitPicture();

    PreviewPicture* m_picture = nullptr;
    QLabel* m_problems = nullptr;
    QLabel* m_notes = nullptr;
    QCheckBox* m_shrink = nullptr;
};
