#pragma once

#include <QString>

#include <functional>

namespace velora {

// What a single-line text field holds: its text and its selection, as
// offsets in UTF-16 units. A collapsed selection (start == end) is the caret.
// Offsets outside the text (as -1 for "no selection") are allowed here and
// read by each formatter as it says.
struct TextEditValue {
    QString text;
    int selectionStart = 0;
    int selectionEnd = 0;

    static TextEditValue collapsed(QString text, int caret) {
        return TextEditValue{std::move(text), caret, caret};
    }
    bool operator==(const TextEditValue&) const = default;
};

// A rule applied to every edit of a field: from the value before the edit and
// the value the edit produced, the value the field takes. Fields chain them
// in order, each seeing the result of the one before as its new value.
using TextInputFormatter =
    std::function<TextEditValue(const TextEditValue& oldValue, const TextEditValue& newValue)>;

}  // namespace velora
