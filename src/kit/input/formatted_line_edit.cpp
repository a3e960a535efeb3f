#include "kit/input/formatted_line_edit.h"

#include <QFontMetrics>
#include <QKeyEvent>

#include <algorithm>

#include "domain/common/text_input_formatters.h"

namespace velora {

FormattedLineEdit::FormattedLineEdit(QList<TextInputFormatter> rules, QWidget* parent)
    : QLineEdit(parent), m_rules(std::move(rules)) {
    connect(this, &QLineEdit::textEdited, this, [this] { format(); });
    connect(this, &QLineEdit::textChanged, this, [this] {
        placeBaseline();
        // An edit by the person is reported when its event ends, and our own
        // rewrite inside format() by format().
        if (!m_before && !m_formatting) {
            settle();
        }
    });
}

bool FormattedLineEdit::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (m_takesEnter && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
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
            if (!m_before) {
                settle();
            }
            return handled;
        }
        default:
            return QLineEdit::event(event);
    }
}

void FormattedLineEdit::changeEvent(QEvent* event) {
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        placeBaseline();
    }
}

void FormattedLineEdit::setKeepsBaseline(bool keeps) {
    m_keepsBaseline = keeps;
    placeBaseline();
}

void FormattedLineEdit::placeBaseline() {
    int extra = 0;
    if (m_keepsBaseline && !text().isEmpty()) {
        // As QLineEdit measures it to centre the line.
        const QFontMetrics fm = fontMetrics();
        extra = std::max(0, fm.boundingRect(text()).height() - fm.height());
    }
    if (extra == m_inkExtra) {
        return;
    }
    m_inkExtra = extra;
    // A line box taller by `extra` at the bottom centres the font's height
    // where it stands without the extra ink. The field's size is its style
    // sheet's (its least height), so the margin moves the text only.
    QMargins margins = textMargins();
    margins.setBottom(-extra);
    setTextMargins(margins);
}

TextEditValue FormattedLineEdit::current() const {
    if (hasSelectedText()) {
        const int start = selectionStart();
        return TextEditValue{text(), start, start + static_cast<int>(selectedText().size())};
    }
    return TextEditValue::collapsed(text(), cursorPosition());
}

void FormattedLineEdit::format() {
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
    const int size = static_cast<int>(value.text.size());
    const int start = std::clamp(value.selectionStart, 0, size);
    const int end = std::clamp(value.selectionEnd, 0, size);
    if (start != end) {
        setSelection(start, end - start);
    } else if (cursorPosition() != end) {
        setCursorPosition(end);
    }
    m_last = value;
    // The next edit of the same event (an input method may send several)
    // starts from here.
    if (m_before) {
        m_before = value;
    } else {
        settle();
    }
}

void FormattedLineEdit::settle() {
    if (text() != m_settled) {
        m_settled = text();
        emit settledTextChanged(m_settled);
    }
}

}  // namespace velora
