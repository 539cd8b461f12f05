#pragma once

#include "gui/dialog/DialogTemplate.h"
#include "gui/dialog/DialogUnits.h"

#include <QDialog>

#include <functional>
#include <map>

class QKeyEvent;
class QPainter;

namespace platform {

class TemplateDialog;

// Binds a dialog's member pointers to the controls its template created.
class DataExchange {
public:
    explicit DataExchange(const TemplateDialog& dialog)
        : m_dialog(dialog)
    {}

    // Binds member to the control with id; the binding fails when there is no such control or it
    // is of another kind, and the dialog then does not come up.
    template <class Control> void bind(int id, Control*& member);

    bool failed() const { return m_failed; }
    int failedId() const { return m_failedId; }

private:
    QWidget* find(int id) const;

    const TemplateDialog& m_dialog;
    bool m_failed = false;
    int m_failedId = kUnaddressed;
};

// A dialog built from a typed template: its controls are created at the template's positions,
// converted from dialog units with the metrics of the template's font, in template (tab) order.
class TemplateDialog : public QDialog {
    Q_OBJECT
public:
    explicit TemplateDialog(const DialogTemplate& dialogTemplate);
    ~TemplateDialog() override;

    // Builds the dialog as a window and runs it modally. Returns the code the dialog ended with,
    // or -1 when the dialog could not be built.
    int DoModal();

    // Builds the dialog as a modeless window (no parent) or as a page inside parent. Runs the
    // data exchange and OnInitDialog. False when the dialog could not be built.
    bool Create(QWidget* parent);

    QWidget* controlById(int id) const;
    const DialogTemplate& dialogTemplate() const { return m_template; }
    const DialogUnits& dialogUnits() const { return m_units; }
    // The template's client size in pixels.
    QSize templateSize() const;

protected:
    virtual void DoDataExchange(DataExchange& exchange);
    // Runs once the controls exist and are bound. Returning true lets the first control in tab
    // order take the focus.
    virtual bool OnInitDialog();
    // Sees every key press meant for this dialog or one of its controls before it is delivered;
    // returning true swallows it.
    virtual bool PreTranslateMessage(const QKeyEvent& event);
    virtual void OnOK();
    virtual void OnCancel();
    // Paints the damaged rectangle of the dialog's own surface, below its controls.
    virtual void OnPaint(QPainter& painter, const QRect& updateRect);

    // Routes a click of the button with id to handler. The buttons with ids 1 and 2 go to OnOK and
    // OnCancel unless routed elsewhere.
    template <class Derived> void OnClicked(int id, void (Derived::*handler)())
    {
        m_clickHandlers[id] = [this, handler] {
            (static_cast<Derived*>(this)->*handler)();
        };
    }

    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool build(QWidget* parent);
    QWidget* createControl(const ControlTemplate& control);
    void routeClick(int id);
    bool preTranslate(const QKeyEvent& event);

    const DialogTemplate& m_template;
    DialogUnits m_units;
    bool m_built = false;
    std::map<int, QWidget*> m_controls;
    std::map<int, std::function<void()>> m_clickHandlers;
};

template <class Control> void DataExchange::bind(int id, Control*& member)
{
    auto* const control = qobject_cast<Control*>(find(id));
    if (control == nullptr) {
        if (!m_failed) {
            m_failedId = id;
        }
        m_failed = true;
        return;
    }
    member = control;
}

} // namespace platform
