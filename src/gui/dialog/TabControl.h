#pragma once

#include <QTabBar>
#include <QWidget>

namespace platform {

// A strip of tabs across the top of an area that hosts pages. The pages are children of this
// control, placed by its owner inside rect(); the control only reports which tab is selected.
class TabControl : public QWidget {
    Q_OBJECT
public:
    explicit TabControl(QWidget* parent = nullptr);

    // Tabs are never taller than this, so pages placed that far below the top leave them visible.
    void setStripHeight(int pixels);
    int stripHeight() const { return m_stripHeight; }

    int insertItem(int index, const QString& text);
    int currentSelection() const;
    void setCurrentSelection(int index);
    int itemCount() const;

    QTabBar* tabBar() const { return m_bar; }

Q_SIGNALS:
    void selectionChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    class Strip;
    void layoutStrip();

    QTabBar* m_bar = nullptr;
    int m_stripHeight = 0;
};

} // namespace platform
