/*
 * Turns a DialogTemplate into a live Qt dialog and calls the subclass hooks in a fixed order.
 * Create runs build, which sets the window kind and font, derives dialog units from that font and
 * creates each control at its converted position. It then binds members through DoDataExchange,
 * calls OnInitDialog and focuses the first enabled tab stop. Key presses pass through
 * PreTranslateMessage of this dialog and of each enclosing TemplateDialog before Escape and Enter
 * map to OnCancel and OnOK. Clicks reach OnClicked handlers through routeClick. The template is
 * held by reference, so it must outlive the dialog.
 */
#include "gui/dialog/TemplateDialog.h"

#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>

#include "gui/dialog/TabControl.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace platform {

QWidget* DataExchange::find(int id) const
{
    return m_dialog.controlById(id);
}

TemplateDialog::TemplateDialog(const DialogTemplate& dialogTemplate)
    : QDialog(nullptr)
    , m_template(dialogTemplate)
{}

TemplateDialog::~TemplateDialog() = default;

int TemplateDialog::DoModal()
{
    // A modal run always builds the dialog as a top-level window; a build or binding failure
    // returns -1 without showing anything.
    if (!Create(nullptr)) {
        return -1;
    }
    return exec();
}

bool TemplateDialog::Create(QWidget* parent)
{
    // Once built, a further call returns at once, so controls are not created twice and
    // OnInitDialog runs once.
    if (m_built) {
        return true;
    }
    if (!build(parent)) {
        return false;
    }
    // Binding runs only after build has filled the id map, since DataExchange resolves ids through
    // controlById.
    DataExchange exchange(*this);
    DoDataExchange(exchange);
    if (exchange.failed()) {
        // Only the first id that failed to bind is reported, even when several did.
        qWarning("Dialog %d has no control %d of the kind its code binds", m_template.id,
                 exchange.failedId());
        return false;
    }
    // Marked built before OnInitDialog, so a Create call reached from it returns without
    // rebuilding.
    m_built = true;
    if (OnInitDialog()) {
        // The first control in tab order takes the focus.
        for (const ControlTemplate& control : m_template.controls) {
            QWidget* const widget = controlById(control.id);
            // Controls with id kUnaddressed are not in the map, so controlById gives null and they
            // never take the first focus, even as tab stops.
            if (control.style.testFlag(ControlStyle::TabStop) && widget != nullptr && widget->isEnabled()) {
                widget->setFocus(Qt::OtherFocusReason);
                break;
            }
        }
    }
    return true;
}

QWidget* TemplateDialog::controlById(int id) const
{
    const auto found = m_controls.find(id);
    return found == m_controls.end() ? nullptr : found->second;
}

QSize TemplateDialog::templateSize() const
{
    // With baseX 7 and baseY 16, a 200 by 100 template becomes mulDiv(200, 7, 4) = 350 by
    // mulDiv(100, 16, 8) = 200 pixels.
    return QSize(m_units.toPixelsX(m_template.width), m_units.toPixelsY(m_template.height));
}

void TemplateDialog::DoDataExchange(DataExchange& /*exchange*/) {}

bool TemplateDialog::OnInitDialog()
{
    return true;
}

bool TemplateDialog::PreTranslateMessage(const QKeyEvent& /*event*/)
{
    return false;
}

void TemplateDialog::OnOK()
{
    accept();
}

void TemplateDialog::OnCancel()
{
    reject();
}

void TemplateDialog::OnPaint(QPainter& /*painter*/, const QRect& /*updateRect*/) {}

bool TemplateDialog::build(QWidget* parent)
{
    if (m_template.kind == DialogKind::Child) {
        setParent(parent, Qt::Widget);
    } else {
        // The customize hint limits the frame to the listed hints, so a popup gets a title, system
        // menu, minimise and close buttons but no maximise button.
        setParent(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                              Qt::WindowCloseButtonHint);
    }
    // The font is set before any control exists, so the controls inherit it, and the units come
    // from the same font that draws them.
    const QFont font = dialogFont(m_template.fontFace.toString(), m_template.pointSize);
    setFont(font);
    m_units = DialogUnits::fromFont(font);
    // Zero base units would give the dialog and every control a size of zero.
    if (m_units.baseX <= 0 || m_units.baseY <= 0) {
        qWarning("Dialog %d: the font gives no dialog units", m_template.id);
        return false;
    }
    setWindowTitle(m_template.caption.toString());
    // A page is sized by whoever hosts it, while a popup keeps exactly the template's size.
    if (m_template.kind == DialogKind::Child) {
        resize(templateSize());
    } else {
        setFixedSize(templateSize());
    }

    QWidget* previousTabStop = nullptr;
    std::vector<std::pair<QLabel*, int>> buddies;
    for (const ControlTemplate& control : m_template.controls) {
        QWidget* const widget = createControl(control);
        // Buddies are resolved after the loop, because a label may come before the control it
        // names, which does not exist yet.
        if (auto* const label = qobject_cast<QLabel*>(widget); label && control.labelFor != kUnaddressed) {
            buddies.emplace_back(label, control.labelFor);
        }
        widget->setGeometry(m_units.toPixels(control.x, control.y, control.width, control.height));
        if (auto* const combo = qobject_cast<QComboBox*>(widget)) {
            // The template's height includes the dropped list; the closed box is as tall as its font.
            combo->resize(combo->width(), std::min(combo->height(), combo->sizeHint().height()));
        }
        // The filter also covers children the control makes itself, such as a tab control's strip,
        // so key presses aimed at them reach preTranslate.
        widget->installEventFilter(this);
        for (QWidget* const child : widget->findChildren<QWidget*>()) {
            child->installEventFilter(this);
        }
        // Unaddressed controls stay out of the map and cannot be looked up or bound.
        if (control.id != kUnaddressed) {
            m_controls.emplace(control.id, widget);
        }
        // Only tab stops are chained, each after the previous one in template order, so Tab
        // follows the template.
        if (control.style.testFlag(ControlStyle::TabStop)) {
            if (previousTabStop != nullptr) {
                QWidget::setTabOrder(previousTabStop, widget);
            }
            previousTabStop = widget;
        }
    }

    // A label names the control it stands for, for assistive technology and mnemonics.
    for (const auto& [label, id] : buddies) {
        label->setBuddy(controlById(id));
    }
    return true;
}

QWidget* TemplateDialog::createControl(const ControlTemplate& control)
{
    const QString text = control.text.toString();
    const bool tabStop = control.style.testFlag(ControlStyle::TabStop);
    QWidget* widget = nullptr;
    switch (control.controlClass) {
    case ControlClass::Button:
        if (control.style.testFlag(ControlStyle::GroupBox)) {
            widget = new QGroupBox(text, this);
            widget->setFocusPolicy(Qt::NoFocus);
        } else {
            auto* const button = new QPushButton(text, this);
            // Enter is the dialog's to route, not each button's.
            button->setAutoDefault(false);
            button->setDefault(control.style.testFlag(ControlStyle::DefaultButton));
            const int id = control.id;
            connect(button, &QPushButton::clicked, this, [this, id] { routeClick(id); });
            // A button that is not a tab stop can still be focused by clicking, but Tab skips it.
            button->setFocusPolicy(tabStop ? Qt::StrongFocus : Qt::ClickFocus);
            widget = button;
        }
        break;
    case ControlClass::Static: {
        auto* const label = new QLabel(text, this);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setTextFormat(Qt::PlainText);
        widget = label;
        break;
    }
    case ControlClass::Edit: {
        auto* const edit = new QLineEdit(text, this);
        edit->setReadOnly(control.style.testFlag(ControlStyle::ReadOnly));
        edit->setFrame(control.style.testFlag(ControlStyle::Border));
        edit->setFocusPolicy(tabStop ? Qt::StrongFocus : Qt::ClickFocus);
        widget = edit;
        break;
    }
    case ControlClass::ComboBox: {
        auto* const combo = new QComboBox(this);
        // A drop-down list is not editable; for an editable combo, NoInsert keeps typed text from
        // being added as a new item.
        combo->setEditable(!control.style.testFlag(ControlStyle::DropDownList));
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->setMaxVisibleItems(20);
        combo->setFocusPolicy(tabStop ? Qt::StrongFocus : Qt::ClickFocus);
        widget = combo;
        break;
    }
    case ControlClass::TabControl: {
        auto* const tabs = new TabControl(this);
        tabs->setFocusPolicy(tabStop ? Qt::TabFocus : Qt::ClickFocus);
        widget = tabs;
        break;
    }
    }
    // For id 1001 the name is control1001; all unaddressed controls share control-1.
    widget->setObjectName(QStringLiteral("control%1").arg(control.id));
    return widget;
}

void TemplateDialog::routeClick(int id)
{
    // A registered handler takes precedence over the built-in ids, so a page can redirect button 1
    // or 2; other ids without a handler do nothing.
    if (const auto handler = m_clickHandlers.find(id); handler != m_clickHandlers.end()) {
        handler->second();
    } else if (id == 1) {
        OnOK();
    } else if (id == 2) {
        OnCancel();
    }
}

bool TemplateDialog::preTranslate(const QKeyEvent& event)
{
    // Innermost dialog first, then each dialog that contains it.
    for (QWidget* widget = this; widget != nullptr; widget = widget->parentWidget()) {
        // Walking parentWidget means a page embedded in another TemplateDialog also offers its
        // keys to the outer dialog, stopping at the first that swallows them.
        if (auto* const dialog = qobject_cast<TemplateDialog*>(widget);
            dialog && dialog->PreTranslateMessage(event)) {
            return true;
        }
    }
    return false;
}

bool TemplateDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && preTranslate(static_cast<const QKeyEvent&>(*event))) {
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TemplateDialog::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    OnPaint(painter, event->rect());
}

void TemplateDialog::keyPressEvent(QKeyEvent* event)
{
    if (preTranslate(*event)) {
        event->accept();
        return;
    }
    switch (event->key()) {
    case Qt::Key_Escape:
        event->accept();
        // Escape goes to OnCancel rather than to QDialog, so an override decides whether the
        // dialog closes.
        OnCancel();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        event->accept();
        // A focused push button of this dialog is clicked first, so Enter acts on the button the
        // user is on.
        if (auto* const focused = qobject_cast<QPushButton*>(focusWidget());
            focused && isAncestorOf(focused)) {
            focused->click();
            return;
        }
        // Otherwise the first default button in ascending id order, not template order, is
        // clicked; unaddressed buttons are never found here.
        for (const auto& [id, widget] : m_controls) {
            if (auto* const button = qobject_cast<QPushButton*>(widget); button && button->isDefault()) {
                button->click();
                return;
            }
        }
        OnOK();
        return;
    }
    default:
        QDialog::keyPressEvent(event);
    }
}

} // namespace platform
