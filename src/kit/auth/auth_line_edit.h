#pragma once

#include <QList>

#include "kit/input/formatted_line_edit.h"

namespace velora {

// The input of the sign-in frame's fields: the kit's formatted line edit
// (Arabic-Indic digits become Western ones, then the field's extra rules in
// their order), with the rules the frame's screens ask for.
class AuthLineEdit : public FormattedLineEdit {
    Q_OBJECT
public:
    explicit AuthLineEdit(QList<TextInputFormatter> rules = {}, QWidget* parent = nullptr);

    // Both rules of the invitation code field: capitals, at most `length`.
    static TextInputFormatter upperCase();
    static TextInputFormatter maxLength(int length);
};

}  // namespace velora
