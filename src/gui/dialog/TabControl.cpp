#include "gui/dialog/TabControl.h"

#include <algorithm>

namespace platform {

class TabControl::Strip : public QTabBar {
public:
    explicit Strip(TabControl* owner)
        : QTabBar(owner)
        , m_owner(owner)
    {}

protected:
    QSize tabSizeHint(int index) const override
    {
        QSize hint = QTabBar::tabSizeHint(index);
        if (m_owner->stripHeight() > 0) {
            hint.setHeight(std::min(hint.height(), m_owner->stripHeight()));
        }
        return hint;
    }

private:
    const TabControl* m_owner;
};

TabControl::TabControl(QWidget* parent)
    : QWidget(parent)
    , m_bar(new Strip(this))
{
    m_bar->setDrawBase(false);
    m_bar->setExpanding(false);
    m_bar->setUsesScrollButtons(true);
    m_bar->setFocusPolicy(Qt::TabFocus);
    // The strip takes the control's own focus, so that Tab reaches the tabs and arrows switch them.
    setFocusProxy(m_bar);
    connect(m_bar, &QTabBar::currentChanged, this, [this] { Q_EMIT selectionChanged(); });
}

void TabControl::setStripHeight(int pixels)
{
    m_stripHeight = pixels;
    layoutStrip();
}

int TabControl::insertItem(int index, const QString& text)
{
    const QSignalBlocker block(m_bar); // inserting is not a change the user made
    const int inserted = m_bar->insertTab(index, text);
    layoutStrip();
    return inserted;
}

int TabControl::currentSelection() const
{
    return m_bar->currentIndex();
}

void TabControl::setCurrentSelection(int index)
{
    const QSignalBlocker block(m_bar); // like the user's choice only when the user makes it
    m_bar->setCurrentIndex(index);
}

int TabControl::itemCount() const
{
    return m_bar->count();
}

void TabControl::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutStrip();
}

void TabControl::layoutStrip()
{
    const int height =
        m_stripHeight > 0 ? std::min(m_bar->sizeHint().height(), m_stripHeight) : m_bar->sizeHint().height();
    m_bar->setGeometry(0, 0, width(), height);
}

} // namespace platform
