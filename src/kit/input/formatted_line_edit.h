#pragma once

#include <QLineEdit>
#include <QList>

#include <optional>

#include "domain/common/text_edit_value.h"

namespace velora {

// The editing part of the kit's single-line inputs (the dialog field and the
// sign-in frame's field). Every edit by the person first turns Arabic-Indic
// digits into Western ones, then passes the field's rules in their order,
// with the caret and selection kept where the rules leave them. The value
// before an edit is taken as each input event starts (keys, input method,
// menu paste, drops), so a rule sees the text and selection the edit was made
// on.
//
// `settledTextChanged` reports the text only once a rule has had its say:
// once at the end of each edit by the person, and at once for a change made
// through setText. (textChanged also reports the raw text of an edit, before
// the rules turn it back, such as a ninth letter of an eight-letter code.)
class FormattedLineEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit FormattedLineEdit(QList<TextInputFormatter> rules = {}, QWidget* parent = nullptr);

    // With its own Enter action the field keeps the key from its dialog or
    // screen.
    void setTakesEnter(bool takes) { m_takesEnter = takes; }

    // QLineEdit centres the ink box of its text, and Arabic drawn by the
    // fallback family inks far above the first family's ascent: a line of
    // Arabic then sits higher than a line of Latin or the placeholder. With
    // this set the baseline stays where the first family's metrics centre
    // it, whatever the text.
    void setKeepsBaseline(bool keeps);

signals:
    void settledTextChanged(const QString& text);

protected:
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    TextEditValue current() const;
    void format();
    void settle();
    void placeBaseline();

    QList<TextInputFormatter> m_rules;
    bool m_takesEnter = false;
    bool m_formatting = false;
    bool m_keepsBaseline = false;
    // How much taller QLineEdit measures the text than the font's height
    // (the fallback family's extent): taken back through the bottom margin.
    int m_inkExtra = 0;
    // Inside an input event: its value so far; the outermost event reports
    // the settled text when it ends.
    std::optional<TextEditValue> m_before;
    std::optional<TextEditValue> m_last;
    QString m_settled;
};

}  // namespace velora
