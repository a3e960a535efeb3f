#include "features/scanner/application/wedge_focus.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextEdit>

namespace velora::wedge_focus {

namespace {

// The first editable found depth-first among the children, stopping there.
QWidget* firstEditableBelow(const QObject* parent) {
    for (QObject* child : parent->children()) {
        if (!child->isWidgetType()) {
            continue;
        }
        auto* widget = static_cast<QWidget*>(child);
        if (isEditable(widget)) {
            return widget;
        }
        if (QWidget* found = firstEditableBelow(widget)) {
            return found;
        }
    }
    return nullptr;
}

QString plainTextOf(QWidget* editable) {
    if (auto* line = qobject_cast<QLineEdit*>(editable)) {
        return line->text();
    }
    if (auto* plain = qobject_cast<QPlainTextEdit*>(editable)) {
        return plain->toPlainText();
    }
    if (auto* rich = qobject_cast<QTextEdit*>(editable)) {
        return rich->toPlainText();
    }
    return {};
}

// Sets the text with the caret at `cursor` and the selection reaching back to
// `anchor`.
void setValue(QWidget* editable, const QString& text, int cursor, int anchor) {
    if (auto* line = qobject_cast<QLineEdit*>(editable)) {
        line->setText(text);
        if (anchor == cursor) {
            line->setCursorPosition(cursor);
        } else {
            line->setSelection(anchor, cursor - anchor);
        }
        return;
    }
    auto place = [&](auto* editor) {
        editor->setPlainText(text);
        QTextCursor c = editor->textCursor();
        c.setPosition(anchor);
        c.setPosition(cursor, QTextCursor::KeepAnchor);
        editor->setTextCursor(c);
    };
    if (auto* plain = qobject_cast<QPlainTextEdit*>(editable)) {
        place(plain);
    } else if (auto* rich = qobject_cast<QTextEdit*>(editable)) {
        place(rich);
    }
}

}  // namespace

bool isSecret(const QWidget* widget) {
    return (widget->inputMethodHints() & (Qt::ImhHiddenText | Qt::ImhSensitiveData)) != 0;
}

bool isEditable(const QWidget* widget) {
    if (!widget->isEnabled()) {
        return false;
    }
    if (const auto* line = qobject_cast<const QLineEdit*>(widget)) {
        return !line->isReadOnly();
    }
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(widget)) {
        return !plain->isReadOnly();
    }
    if (const auto* rich = qobject_cast<const QTextEdit*>(widget)) {
        return !rich->isReadOnly();
    }
    return false;
}

WedgeFocusState inspect(QWidget* focus) {
    WedgeFocusState state;
    if (!focus) {
        return state;
    }
    for (QWidget* w = focus; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
        if (isEditable(w)) {
            state.editable = w;
            break;
        }
    }
    if (!state.editable) {
        state.editable = firstEditableBelow(focus);
    }
    if (const auto* line = qobject_cast<const QLineEdit*>(state.editable)) {
        state.secret = line->echoMode() != QLineEdit::Normal;
    }
    state.secret = state.secret || isSecret(focus) || (state.editable && isSecret(state.editable));
    return state;
}

std::optional<WedgeFieldSnapshot> capture(QWidget* editable) {
    if (!editable) {
        return std::nullopt;
    }
    WedgeFieldSnapshot snapshot;
    snapshot.field = editable;
    if (auto* line = qobject_cast<QLineEdit*>(editable)) {
        snapshot.text = line->text();
        snapshot.cursor = line->cursorPosition();
        snapshot.anchor = snapshot.cursor;
        if (line->hasSelectedText()) {
            const int start = line->selectionStart();
            const int end = start + line->selectionLength();
            snapshot.anchor = snapshot.cursor == start ? end : start;
        }
        return snapshot;
    }
    auto take = [&](auto* editor) {
        const QTextCursor c = editor->textCursor();
        snapshot.text = editor->toPlainText();
        snapshot.cursor = c.position();
        snapshot.anchor = c.anchor();
    };
    if (auto* plain = qobject_cast<QPlainTextEdit*>(editable)) {
        take(plain);
    } else if (auto* rich = qobject_cast<QTextEdit*>(editable)) {
        take(rich);
    } else {
        return std::nullopt;
    }
    return snapshot;
}

void restore(const WedgeFieldSnapshot& snapshot) {
    QWidget* field = snapshot.field.data();
    if (!field) {
        return;
    }
    setValue(field, snapshot.text, snapshot.cursor, snapshot.anchor);
    if (auto* line = qobject_cast<QLineEdit*>(field)) {
        emit line->textEdited(line->text());
    }
}

void eraseTrailing(QWidget* editable, const QString& code) {
    if (!editable || code.isEmpty()) {
        return;
    }
    const QString text = plainTextOf(editable);
    if (!text.endsWith(code)) {
        return;
    }
    const QString kept = text.left(text.size() - code.size());
    setValue(editable, kept, static_cast<int>(kept.size()), static_cast<int>(kept.size()));
}

}  // namespace velora::wedge_focus
