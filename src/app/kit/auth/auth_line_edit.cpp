/*
 * Puts what the person types or pastes through a chain of formatters. event() notes the value an
 * edit starts from, QLineEdit changes the text and emits textEdited, and format() then rewrites
 * text, caret and selection. m_before is set while an input event is handled; m_last is the
 * fallback outside one.
 */
#include "app/kit/auth/auth_line_edit.h"

#include <QKeyEvent>

#include <algorithm>

#include "domain/common/text_input_formatters.h"

namespace velora {

AuthLineEdit::AuthLineEdit(QList<TextInputFormatter> rules, QWidget* parent)
    : QLineEdit(parent), m_rules(std::move(rules)) {
    setObjectName(QStringLiteral("authLineEdit"));
    // textEdited is not emitted for setText(), so text set by the program skips the rules.
    connect(this, &QLineEdit::textEdited, this, [this] { format(); });
}

TextInputFormatter AuthLineEdit::upperCase() {
    return [](const TextEditValue&, const TextEditValue& next) {
        return TextEditValue{next.text.toUpper(), next.selectionStart, next.selectionEnd};
    };
}

TextInputFormatter AuthLineEdit::maxLength(int length) {
    return [length](const TextEditValue& before, const TextEditValue& next) {
        if (next.text.size() <= length) {
            return next;
        }
        // A paste that runs over keeps what fits; a key typed into a full
        // field is refused.
        if (before.text.size() >= length) {
            // This also refuses a replacement that runs over: with length 6 and CD selected in
            // ABCDEF, pasting XYZ makes 7 characters, so ABCDEF comes back with its selection.
            return before;
        }
        const int caret = std::min(static_cast<int>(length), next.selectionEnd);
        return TextEditValue::collapsed(next.text.left(length), caret);
    };
}

bool AuthLineEdit::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (m_takesEnter && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
                // QLineEdit goes first so that returnPressed still fires; accepting the key then
                // keeps it from the parent, where a dialog would press its default button.
                QLineEdit::event(event);
                event->accept();
                return true;
            }
            [[fallthrough]];
        }
        case QEvent::InputMethod:
        case QEvent::ContextMenu:
        case QEvent::Drop:
        case QEvent::MouseButtonRelease: {
            const std::optional<TextEditValue> outer = m_before;
            m_before = current();
            const bool handled = QLineEdit::event(event);
            m_before = outer;
            return handled;
        }
        default:
            return QLineEdit::event(event);
    }
}

TextEditValue AuthLineEdit::current() const {
    if (hasSelectedText()) {
        const int start = selectionStart();
        return TextEditValue{text(), start, start + static_cast<int>(selectedText().size())};
    }
    return TextEditValue::collapsed(text(), cursorPosition());
}

void AuthLineEdit::format() {
    if (m_formatting) {
        return;
    }
    const TextEditValue before = m_before.value_or(m_last.value_or(current()));
    TextEditValue value = WesternDigits::format(before, current());
    for (const TextInputFormatter& rule : m_rules) {
        value = rule(before, value);
    }
    if (value.text != text()) {
        m_formatting = true;
        setText(value.text);
        m_formatting = false;
    }
    // setText() leaves the caret at the end, so it is set again here. The clamp covers a rule that
    // shortens the text but keeps the old offsets.
    const int size = static_cast<int>(value.text.size());
    const int start = std::clamp(value.selectionStart, 0, size);
    const int end = std::clamp(value.selectionEnd, 0, size);
    if (start != end) {
        setSelection(start, end - start);
    } else if (cursorPosition() != end) {
        setCursorPosition(end);
    }
    m_last = value;
    // One event can bring several edits; the next one must start from the formatted value.
    if (m_before) {
        m_before = value;
    }
}

}  // namespace velora
