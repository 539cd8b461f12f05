#pragma once

#include <QFlags>
#include <QStringView>

#include <span>

namespace platform {

// What kind of window a template entry becomes.
enum class ControlClass {
    Button,     // push button or group box, by style
    Static,     // text label
    Edit,       // single-line text field
    ComboBox,   // list of choices
    TabControl, // strip of tabs above an area that hosts pages
};

// The style bits a template entry can carry; only those that change behaviour are modelled.
enum class ControlStyle : unsigned {
    None = 0,
    TabStop = 1u << 0,       // reached with the Tab key
    ReadOnly = 1u << 2,      // an edit that shows text but takes no typing
    GroupBox = 1u << 3,      // a Button drawn as a titled frame
    DefaultButton = 1u << 4, // a Button pressed by Enter
    DropDownList = 1u << 5,  // a ComboBox whose text cannot be edited; lists keep insertion order
    Border = 1u << 8,        // an edit drawn with its frame
};
Q_DECLARE_FLAGS(ControlStyles, ControlStyle)
Q_DECLARE_OPERATORS_FOR_FLAGS(ControlStyles)

// Id of a control that the code never addresses.
inline constexpr int kUnaddressed = -1;

struct ControlTemplate {
    int id = kUnaddressed;
    ControlClass controlClass = ControlClass::Static;
    QStringView text;
    // Position and size in dialog units.
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    ControlStyles style;
    // For a label: the id of the control it names (its buddy), or kUnaddressed.
    int labelFor = kUnaddressed;
};

enum class DialogKind {
    Popup, // a top-level window with a caption
    Child, // a page embedded in another window
};

struct DialogTemplate {
    int id = 0;
    DialogKind kind = DialogKind::Popup;
    QStringView caption;
    // Size of the client area in dialog units.
    int width = 0;
    int height = 0;
    QStringView fontFace;
    int pointSize = 0;
    // In template order, which is also the tab order.
    std::span<const ControlTemplate> controls;
};

} // namespace platform
