/*
 * Describes the program's three windows as compile-time tables of controls, each row giving an id,
 * a class, a caption, a position, a size and a style, and hands the tables out by reference. The
 * main window holds only the tab control, while the two pages are child templates of equal size
 * that the tab control shows. Controls that nothing addresses take kUnaddressed, and each field
 * label carries, as a final value, the id of the field it names. The icon is built at run time
 * from one picture per listed size.
 */
#include "gui/templates/Templates.h"

#include "gui/templates/ResourceIds.h"

#include <array>

namespace resources {
namespace {

using platform::ControlClass;
using platform::ControlStyle;
using platform::ControlStyles;
using platform::ControlTemplate;
using platform::DialogKind;
using platform::DialogTemplate;
using platform::kUnaddressed;

constexpr ControlClass kButton = ControlClass::Button;
constexpr ControlClass kStatic = ControlClass::Static;
constexpr ControlClass kEdit = ControlClass::Edit;
constexpr ControlClass kCombo = ControlClass::ComboBox;

// Push buttons and inputs carry TabStop; labels and group boxes carry none, so keyboard tabbing
// passes over them.
constexpr ControlStyles kPushButton = ControlStyle::TabStop;
constexpr ControlStyles kGroupBox = ControlStyle::GroupBox;
constexpr ControlStyles kLabel = ControlStyle::None;
constexpr ControlStyles kTextField = ControlStyle::Border | ControlStyle::TabStop;
constexpr ControlStyles kDropList = ControlStyle::DropDownList | ControlStyle::TabStop;

// These are used by all three templates.
constexpr QStringView kDialogFont = u"Microsoft Sans Serif";
constexpr int kDialogPointSize = 10;

// The tab control is placed 4 units in from each edge: 4 + 456 + 4 = 464 wide and 4 + 264 + 4 =
// 272 high, which is the main dialog's size. The height of 264 is the page's 250 plus 14 for the
// tab strip.
constexpr std::array kMainControls{
    ControlTemplate{rid::kTab, ControlClass::TabControl, u"", 4, 4, 456, 264, ControlStyle::TabStop},
};

// Group boxes are Button-class controls with the GroupBox style and no id, since nothing reads
// them. The button row sits at y 229 with a height of 14, so it ends at 243, inside the page's
// 250.
constexpr std::array kDesktopControls{
    ControlTemplate{rid::kCancel, kButton, u"退出", 277, 229, 50, 14, kPushButton},
    ControlTemplate{rid::kDesktopPreview, kButton, u"预览壁纸", 140, 229, 50, 14, kPushButton},
    ControlTemplate{rid::kDesktopGenerate, kButton, u"生成壁纸", 207, 229, 50, 14, kPushButton},
    ControlTemplate{kUnaddressed, kButton, u"配置定制", 14, 58, 255, 164, kGroupBox},
    ControlTemplate{kUnaddressed, kButton, u"价格定制", 290, 58, 148, 57, kGroupBox},
    ControlTemplate{kUnaddressed, kStatic, u"系列:", 25, 85, 20, 8, kLabel, rid::kDesktopSeries},
    ControlTemplate{kUnaddressed, kStatic, u"型号:", 25, 106, 19, 8, kLabel, rid::kDesktopModel},
    ControlTemplate{kUnaddressed, kStatic, u"处理器:", 25, 128, 26, 8, kLabel, rid::kDesktopCpu},
    ControlTemplate{kUnaddressed, kStatic, u"内存:", 25, 150, 19, 8, kLabel, rid::kDesktopMemory},
    ControlTemplate{kUnaddressed, kStatic, u"硬盘:", 25, 173, 20, 8, kLabel, rid::kDesktopDisk},
    ControlTemplate{kUnaddressed, kStatic, u"显卡:", 25, 196, 26, 8, kLabel, rid::kDesktopGraphics},
    ControlTemplate{kUnaddressed, kStatic, u"价格:", 304, 81, 19, 8, kLabel, rid::kDesktopPrice},
    ControlTemplate{rid::kDesktopCpu, kEdit, u"", 54, 126, 78, 14, kTextField},
    ControlTemplate{rid::kDesktopMemory, kEdit, u"", 54, 149, 78, 14, kTextField},
    ControlTemplate{rid::kDesktopDisk, kEdit, u"", 54, 171, 78, 14, kTextField},
    ControlTemplate{rid::kDesktopGraphics, kEdit, u"", 54, 194, 78, 14, kTextField},
    ControlTemplate{rid::kDesktopPrice, kEdit, u"", 336, 80, 89, 14, kTextField},
    ControlTemplate{kUnaddressed, kStatic, u"操作系统:", 149, 129, 29, 8, kLabel, rid::kDesktopOs},
    ControlTemplate{kUnaddressed, kStatic, u"网卡:", 150, 152, 19, 8, kLabel, rid::kDesktopNetworkCard},
    ControlTemplate{rid::kDesktopOs, kEdit, u"", 179, 127, 78, 14, kTextField},
    ControlTemplate{rid::kDesktopNetworkCard, kEdit, u"", 179, 150, 78, 14, kTextField},
    ControlTemplate{kUnaddressed, kStatic, u"壁纸:", 150, 85, 28, 8, kLabel, rid::kDesktopTheme},
    ControlTemplate{rid::kDesktopTheme, kCombo, u"", 179, 84, 79, 30, kDropList},
    ControlTemplate{kUnaddressed, kStatic, u"显示器:", 150, 174, 30, 8, kLabel, rid::kDesktopDisplay},
    ControlTemplate{rid::kDesktopDisplay, kEdit, u"", 179, 172, 78, 14, kTextField},
    ControlTemplate{rid::kDesktopSeries, kEdit, u"", 54, 83, 78, 14, kTextField},
    ControlTemplate{rid::kDesktopModel, kEdit, u"", 54, 104, 78, 14, kTextField},
};

// The notebook page binds two drop lists, theme and model, and eight edits. The currency label
// beside the price edit has no field id, because it names no field.
constexpr std::array kNotebookControls{
    ControlTemplate{rid::kCancel, kButton, u"退出", 281, 229, 50, 14, kPushButton},
    ControlTemplate{rid::kNotebookPreview, kButton, u"预览壁纸", 135, 229, 50, 14, kPushButton},
    ControlTemplate{rid::kNotebookGenerate, kButton, u"生成壁纸", 209, 229, 50, 14, kPushButton},
    ControlTemplate{kUnaddressed, kStatic, u"产品名称：", 29, 132, 43, 8, kLabel, rid::kNotebookProductName},
    ControlTemplate{rid::kNotebookProductName, kEdit, u"", 76, 132, 135, 12, kTextField},
    ControlTemplate{kUnaddressed, kStatic, u"推荐价格：", 29, 157, 43, 8, kLabel, rid::kNotebookPrice},
    ControlTemplate{rid::kNotebookPrice, kEdit, u"", 76, 157, 135, 12, kTextField},
    ControlTemplate{kUnaddressed, kButton, u"配置信息", 237, 71, 194, 135, kGroupBox},
    ControlTemplate{kUnaddressed, kStatic, u"CPU：", 245, 85, 35, 8, kLabel, rid::kNotebookCpu},
    ControlTemplate{rid::kNotebookCpu, kEdit, u"", 291, 85, 131, 12, kTextField},
    ControlTemplate{kUnaddressed, kStatic, u"显卡：", 245, 126, 35, 8, kLabel, rid::kNotebookGraphics},
    ControlTemplate{rid::kNotebookGraphics, kEdit, u"", 291, 126, 131, 12, kTextField},
    ControlTemplate{kUnaddressed, kStatic, u"硬盘：", 245, 146, 35, 8, kLabel, rid::kNotebookDisk},
    ControlTemplate{rid::kNotebookDisk, kEdit, u"", 291, 146, 131, 12, kTextField},
    ControlTemplate{kUnaddressed, kStatic, u"内存：", 245, 167, 35, 8, kLabel, rid::kNotebookMemory},
    ControlTemplate{rid::kNotebookMemory, kEdit, u"", 291, 167, 131, 12, kTextField},
    ControlTemplate{kUnaddressed, kStatic, u"操作系统：", 245, 187, 43, 8, kLabel, rid::kNotebookOs},
    ControlTemplate{rid::kNotebookOs, kEdit, u"", 291, 187, 131, 12, kTextField},
    ControlTemplate{kUnaddressed, kStatic, u"元", 212, 159, 19, 8, kLabel},
    ControlTemplate{kUnaddressed, kStatic, u"选择型号：", 29, 109, 42, 8, kLabel, rid::kNotebookModel},
    ControlTemplate{rid::kNotebookModel, kCombo, u"", 76, 109, 135, 30, kDropList},
    ControlTemplate{kUnaddressed, kStatic, u"显示器：", 244, 105, 44, 8, kLabel, rid::kNotebookDisplay},
    ControlTemplate{rid::kNotebookDisplay, kEdit, u"", 291, 105, 131, 13, kTextField},
    ControlTemplate{kUnaddressed, kStatic, u"选择壁纸：", 29, 86, 42, 8, kLabel, rid::kNotebookTheme},
    ControlTemplate{rid::kNotebookTheme, kCombo, u"", 76, 85, 135, 30, kDropList},
};

// The tab control's area is a page (456 x 250) plus the strip of tab headers above it.
constexpr DialogTemplate kMainDialog{
    rid::kMainDialog, DialogKind::Popup, u"Murello 桌面壁纸定制", 464, 272, kDialogFont,
    kDialogPointSize, kMainControls};
// Both pages share the 456 x 250 size and the dialog font, so the tab control can show either one
// in the same area; only the main dialog is a popup.
constexpr DialogTemplate kDesktopPage{rid::kDesktopPage, DialogKind::Child, u"", 456, 250, kDialogFont,
                                      kDialogPointSize,  kDesktopControls};
constexpr DialogTemplate kNotebookPage{rid::kNotebookPage, DialogKind::Child, u"", 456, 250, kDialogFont,
                                       kDialogPointSize,   kNotebookControls};

} // namespace

// Each accessor returns a reference to a namespace-scope constexpr object, which lives for the
// whole run of the program.
const platform::DialogTemplate& mainDialogTemplate()
{
    return kMainDialog;
}

const platform::DialogTemplate& desktopPageTemplate()
{
    return kDesktopPage;
}

const platform::DialogTemplate& notebookPageTemplate()
{
    return kNotebookPage;
}

// QIcon keeps one entry per size and picks the closest one for each request; size 48, for
// instance, reads :/icons/48.png.
QIcon appIcon()
{
    QIcon icon;
    for (const int size : kAppIconSizes) {
        icon.addFile(QStringLiteral(":/icons/%1.png").arg(size), QSize(size, size));
    }
    return icon;
}

} // namespace resources
