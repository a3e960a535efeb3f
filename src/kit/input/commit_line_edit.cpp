/*
 * Enter and focus loss both end in commit(), which compares the trimmed text with m_lastSent and
 * calls the owner's callback only when they differ. A show() that goes through, or a reset(),
 * clears m_lastSent, so the next commit is sent whatever the text.
 */
#include "kit/input/commit_line_edit.h"

#include <QKeyEvent>

namespace velora {

CommitLineEdit::CommitLineEdit(QWidget* parent) : FormattedLineEdit({}, parent) {
    setObjectName(QStringLiteral("commitLineEdit"));
    setTakesEnter(true);
    // textEdited does not fire for setText, so it is the person's edit that clears the mark here.
    connect(this, &QLineEdit::textEdited, this, [this] { setInvalid(false); });
}

void CommitLineEdit::setOnCommit(std::function<void(const QString&)> onCommit) {
    m_onCommit = std::move(onCommit);
}

bool CommitLineEdit::show(const QString& value) {
    if (hasFocus() || m_pending)
        return false;
    m_lastSent.reset();
    if (value != text())
        setText(value);
    setInvalid(false);
    return true;
}

void CommitLineEdit::reset(const QString& value) {
    m_lastSent.reset();
    if (value != text())
        setText(value);
}

void CommitLineEdit::setInvalid(bool invalid) {
    if (invalid == m_invalid)
        return;
    m_invalid = invalid;
    emit invalidChanged(invalid);
}

void CommitLineEdit::commit() {
    const QString value = text().trimmed();
    if (m_lastSent && *m_lastSent == value)
        return;
    // Stored before the callback runs, so a reset() made inside it clears the value and the same
    // text can be sent again.
    m_lastSent = value;
    if (m_onCommit)
        m_onCommit(value);
}

void CommitLineEdit::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        commit();
        event->accept();
        return;
    }
    FormattedLineEdit::keyPressEvent(event);
}

void CommitLineEdit::focusOutEvent(QFocusEvent* event) {
    FormattedLineEdit::focusOutEvent(event);
    commit();
}

}  // namespace velora
