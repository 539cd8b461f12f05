/*
 * Fills a combo box with wallpaper sizes: the design size, this machine's screen, the common
 * sizes, at most one typed-in size, and a last entry that asks for a size. Each item carries its
 * kind and its size in two user roles, and kindAt, indexOf and chosenSize read them back. The
 * constructor first restores the last typed size, then the remembered choice from the settings. It
 * falls back to the first item when the remembered one is missing or disabled. onActivated asks
 * for a size when needed, then saves any real change of choice to the setting and emits
 * sizeChosen.
 */
#include "gui/SizeChooser.h"

#include "core/system/ProgramSettings.h"
#include "core/wallpaper/WallpaperSize.h"

#include <QGuiApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QScreen>
#include <QStandardItemModel>

namespace {

// The design and ask items store an empty QSize in the size role.
constexpr int kKindRole = Qt::UserRole;
constexpr int kSizeRole = Qt::UserRole + 1;

// For a portrait size without a shape name, the label gets only the portrait mark after the size
// text.
QString sizeLabel(QSize size)
{
    const QString shape = wallpaperShapeName(size);
    if (isPortraitWallpaper(size)) {
        return shape.isEmpty() ? QStringLiteral("%1 (竖屏)").arg(wallpaperSizeText(size))
                               : QStringLiteral("%1 (%2 竖屏)").arg(wallpaperSizeText(size), shape);
    }
    return shape.isEmpty() ? wallpaperSizeText(size)
                           : QStringLiteral("%1 (%2)").arg(wallpaperSizeText(size), shape);
}

QString sizeValue(QSize size)
{
    return QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
}

} // namespace

QSize largestScreen()
{
    QSize largest;
    for (const QScreen* const screen : QGuiApplication::screens()) {
        // Geometry is in device-independent pixels, so scaling by the ratio gives device pixels:
        // 1440x900 at ratio 2 becomes 2880x1800.
        const QSize pixels = (QSizeF(screen->geometry().size()) * screen->devicePixelRatio()).toSize();
        // Areas are compared in 64 bits so that width times height cannot overflow int. With no
        // screens the result stays the default, empty QSize.
        if (qint64(pixels.width()) * pixels.height() > qint64(largest.width()) * largest.height()) {
            largest = pixels;
        }
    }
    return largest;
}

SizeChooser::SizeChooser(QSize screen, QWidget* parent, platform::Setting remembered)
    : QComboBox(parent)
    , m_setting(remembered)
{
    // The choice is stored as text: "design", "screen" or a WxH value written by sizeValue.
    Q_ASSERT(platform::settingEntry(remembered).type == QMetaType::QString);
    setAccessibleName(QStringLiteral("壁纸尺寸"));
    setToolTip(
        QStringLiteral("预览、生成和实时预览的壁纸尺寸。设计尺寸：台式机 1920×1080、笔记本 "
                       "1920×1200；其他尺寸按同样的版式放大或缩小，文字按该尺寸的像素画出，"
                       "在那块屏幕上最清晰。竖屏（如 1080×1920）上下排列：图片在上，配置和价格在下。"));
    setSizeAdjustPolicy(QComboBox::AdjustToContents);
    addSize(Kind::Design, {}, QStringLiteral("设计尺寸"));
    if (!screen.isEmpty()) {
        addSize(Kind::Screen, screen, QStringLiteral("本机屏幕 (%1)").arg(wallpaperSizeText(screen)));
        // A screen no wallpaper can be made for is listed, but not offered, with the reason.
        if (const QString problem = wallpaperSizeProblem(screen); !problem.isEmpty()) {
            // QComboBox's own model is a QStandardItemModel, so the item just added can be
            // disabled and given the problem as its tooltip.
            auto* const items = qobject_cast<QStandardItemModel*>(model());
            QStandardItem* const item = items->item(count() - 1);
            item->setEnabled(false);
            item->setToolTip(problem);
        }
    }
    for (const QSize size : kCommonWallpaperSizes) {
        addSize(Kind::Listed, size, sizeLabel(size));
    }
    addSize(Kind::Ask, {}, QStringLiteral("自定义尺寸…"));

    const platform::ProgramSettings settings;
    // The typed size is restored before the remembered choice is matched, so a remembered custom
    // size finds its item.
    if (const SizeReading custom = readWallpaperSize(settings.text(platform::Setting::CustomWallpaperSize));
        custom.size) {
        setCustom(*custom.size);
    }
    const QString choice = settings.text(m_setting);
    int chosen = 0;
    if (choice == QLatin1String("screen")) {
        // indexOf returns -1 when no screen item exists, and max turns that into the design item.
        chosen = std::max(0, indexOf(Kind::Screen, screen));
    } else if (const SizeReading size = readWallpaperSize(choice); size.size) {
        // setCustom never adds a custom item for a listed size, so at most one of the two lookups
        // is non-negative.
        chosen = std::max({0, indexOf(Kind::Listed, *size.size), indexOf(Kind::Custom, *size.size)});
    }
    // A disabled screen item is not selected, even when it was remembered.
    if (!model()->index(chosen, 0).flags().testFlag(Qt::ItemIsEnabled)) {
        chosen = 0;
    }
    setCurrentIndex(chosen);
    m_previous = chosen;
    connect(this, &QComboBox::activated, this, &SizeChooser::onActivated);
}

QSize SizeChooser::chosenSize() const
{
    return itemData(currentIndex(), kSizeRole).toSize();
}

void SizeChooser::addSize(Kind kind, QSize size, const QString& text)
{
    addItem(text);
    setItemData(count() - 1, static_cast<int>(kind), kKindRole);
    setItemData(count() - 1, size, kSizeRole);
}

SizeChooser::Kind SizeChooser::kindAt(int index) const
{
    return static_cast<Kind>(itemData(index, kKindRole).toInt());
}

int SizeChooser::indexOf(Kind kind, QSize size) const
{
    for (int index = 0; index < count(); ++index) {
        if (kindAt(index) == kind && itemData(index, kSizeRole).toSize() == size) {
            return index;
        }
    }
    return -1;
}

void SizeChooser::setCustom(QSize size)
{
    // One typed size is kept, just above the choice that asks for another; a listed size is chosen
    // where it is.
    if (indexOf(Kind::Listed, size) >= 0) {
        return;
    }
    for (int index = 0; index < count(); ++index) {
        if (kindAt(index) == Kind::Custom) {
            removeItem(index);
            break;
        }
    }
    // The ask item is always last, so inserting at count()-1 places the typed size just before it.
    const int ask = count() - 1;
    insertItem(ask, sizeLabel(size));
    setItemData(ask, static_cast<int>(Kind::Custom), kKindRole);
    setItemData(ask, size, kSizeRole);
}

void SizeChooser::onActivated(int index)
{
    // What was chosen, by kind and size: a size typed over the one typed before takes its place in
    // the list, at the same index, and is a new choice all the same.
    const Kind kindBefore = kindAt(m_previous);
    const QSize sizeBefore = itemData(m_previous, kSizeRole).toSize();
    if (kindAt(index) == Kind::Ask) {
        // Going back first means that cancelling or a refused size leaves the earlier choice
        // showing.
        setCurrentIndex(m_previous); // until a size is given
        const QSize current = chosenSize();
        bool given = false;
        const QString text = QInputDialog::getText(
            this, QStringLiteral("Murello"),
            QStringLiteral("壁纸的宽和高（像素），例如 2560x1600，竖屏如 1080x1920："), QLineEdit::Normal,
            current.isEmpty() ? QString() : sizeValue(current), &given);
        if (!given) {
            return;
        }
        const SizeReading reading = readWallpaperSize(text);
        if (!reading.size) {
            QMessageBox::warning(this, QStringLiteral("Murello"), reading.error + QStringLiteral("。"));
            return;
        }
        setCustom(*reading.size);
        // Saved under its own setting, which every chooser's constructor reads whatever its
        // m_setting.
        platform::ProgramSettings().setValue(platform::Setting::CustomWallpaperSize,
                                             sizeValue(*reading.size));
        const int listed = indexOf(Kind::Listed, *reading.size);
        // The new index points at the listed item when the size is listed, otherwise at the
        // replaced custom item.
        index = listed >= 0 ? listed : indexOf(Kind::Custom, *reading.size);
        setCurrentIndex(index);
    }
    // Comparing kind and size as well catches a typed size that replaced the previous custom item
    // at the same index.
    if (index == m_previous && kindAt(index) == kindBefore && chosenSize() == sizeBefore) {
        return;
    }
    m_previous = index;
    remember();
    Q_EMIT sizeChosen(chosenSize());
}

void SizeChooser::remember() const
{
    const Kind kind = kindAt(currentIndex());
    // The design and screen choices are saved by name, so the screen entry follows the machine;
    // any other choice is saved as its WxH text.
    platform::ProgramSettings().setValue(m_setting, kind == Kind::Design   ? QStringLiteral("design")
                                                    : kind == Kind::Screen ? QStringLiteral("screen")
                                                                           : sizeValue(chosenSize()));
}
