#pragma once

#include <QLineEdit>
#include <QList>

#include <optional>

#include "domain/common/text_edit_value.h"

namespace velora {

// The input of the sign-in frame's fields. Every edit by the person first
// turns Arabic-Indic digits into Western ones, then passes the extra rules in
// their order, with the caret and selection kept where the rules leave them.
// The value before an edit is taken as each input event starts (keys, input
// method, menu paste, drops), so a rule sees the text the edit was made on.
class AuthLineEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit AuthLineEdit(QList<TextInputFormatter> rules = {}, QWidget* parent = nullptr);

    // With an Enter action the field keeps the key for itself.
    void setTakesEnter(bool takes) { m_takesEnter = takes; }

    // Both rules of the invitation code field: capitals, at most `length`.
    static TextInputFormatter upperCase();
    static TextInputFormatter maxLength(int length);

protected:
    bool event(QEvent* event) override;

private:
    TextEditValue current() const;
    void format();

    QList<TextInputFormatter> m_rules;
    bool m_takesEnter = false;
    bool m_formatting = false;
    std::optional<TextEditValue> m_before;
    std::optional<TextEditValue> m_last;
};

}  // namespace velora
