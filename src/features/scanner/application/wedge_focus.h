#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

namespace velora {

// A focused text field as it was at the first key of a burst: enough to put
// it back exactly (text, caret and selection).
struct WedgeFieldSnapshot {
    QPointer<QWidget> field;
    QString text;
    int cursor = 0;  // caret position
    int anchor = 0;  // the other end of the selection; equal to cursor without one
};

// Where the keyboard focus stands, for the wedge listener.
struct WedgeFocusState {
    // The focused editable text field (a line edit or a plain or rich text
    // editor that is enabled and not read-only), or none.
    QWidget* editable = nullptr;
    // The focus is in a password field or in a part flagged secret: nothing
    // typed there may be taken for a scan, probed or logged.
    bool secret = false;
};

namespace wedge_focus {

// A widget is secret when its input method hints say its text is hidden or
// sensitive: password-echo line edits set both themselves; PIN pads and code
// fields that do not echo as passwords set Qt::ImhSensitiveData.
bool isSecret(const QWidget* widget);

// The focused editable is the nearest enclosing editable of the focus widget,
// else the first one found depth-first below it.
WedgeFocusState inspect(QWidget* focus);
bool isEditable(const QWidget* widget);

std::optional<WedgeFieldSnapshot> capture(QWidget* editable);
// Puts the field back as captured, then tells its owners of the edit as a
// person's edit (a line edit's textEdited), so a search follows the text. A
// field that has gone is left alone.
void restore(const WedgeFieldSnapshot& snapshot);
// Cuts `code` off the end of the field's text, caret at the end, only when the
// text really ends with it; otherwise the field is left as it is.
void eraseTrailing(QWidget* editable, const QString& code);

}  // namespace wedge_focus

}  // namespace velora
