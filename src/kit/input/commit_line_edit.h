#pragma once

#include "kit/input/formatted_line_edit.h"

#include <QString>

#include <functional>

namespace velora {

// A single-line field whose value is sent when the person is done with it:
// on Enter (the field keeps the focus) and when it loses the focus. A value
// is sent once: Enter and then leaving the field with the same text sends
// nothing more. Typed Arabic-Indic digits become Western ones.
//
// The owner shows stored values with `show`, which never replaces text
// while the field holds the focus, nor while a commit is pending (sent, and
// not yet seen back in the data: the owner ends it with `settle`), so that a
// refresh that arrives before the write lands cannot put the old value back.
class CommitLineEdit : public FormattedLineEdit {
    Q_OBJECT
public:
    explicit CommitLineEdit(QWidget* parent = nullptr);

    // Called with the trimmed text at each commit.
    void setOnCommit(std::function<void(const QString&)> onCommit);
    // Marks a commit as waiting for its value to come back (or not).
    void setPending(bool pending) { m_pending = pending; }
    bool isPending() const { return m_pending; }
    // The commit has landed (or will not): `show` may change the text again.
    void settle() { m_pending = false; }
    // Shows a stored value unless the field is being edited or a commit is
    // pending; false when the text was left alone.
    bool show(const QString& text);
    // Puts `text` back after a commit that was not taken (or that the owner
    // changed), even while the field holds the focus; typing the same text
    // again then sends it again.
    void reset(const QString& text);
    // Marks the field's text as not taken (a number that cannot be recorded).
    void setInvalid(bool invalid);
    bool isInvalid() const { return m_invalid; }
    // Sends the current text now, as Enter does.
    void commit();

signals:
    void invalidChanged(bool invalid);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    std::function<void(const QString&)> m_onCommit;
    // The text of the last commit; none before the first or after a shown value.
    std::optional<QString> m_lastSent;
    bool m_pending = false;
    bool m_invalid = false;
};

}  // namespace velora
