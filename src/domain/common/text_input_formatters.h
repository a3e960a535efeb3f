#pragma once

#include "domain/common/text_edit_value.h"

namespace velora {

// Turns typed Arabic-Indic digits into Western ones, keeping the selection
// (each digit stays one character).
struct WesternDigits {
    static TextEditValue format(const TextEditValue& oldValue, const TextEditValue& newValue);
    TextEditValue operator()(const TextEditValue& oldValue, const TextEditValue& newValue) const {
        return format(oldValue, newValue);
    }
};

// Keeps an amount within kMaxMoneyIqd: an edit whose digits (the ","
// between groups passed over) read above it leaves the text as it was.
// Place it after a digits-only rule.
struct AmountLimit {
    static TextEditValue format(const TextEditValue& oldValue, const TextEditValue& newValue);
    TextEditValue operator()(const TextEditValue& oldValue, const TextEditValue& newValue) const {
        return format(oldValue, newValue);
    }
};

// Groups thousands while an amount is typed (only while Iqd::groupThousands is
// set): keeps the ASCII digits, writes them with Iqd::format and puts the
// caret after the same digit as before. Deleting a "," deletes the digit in
// front of it. More than 18 digits are left as typed. Arabic digits are not
// digits here: place WesternDigits before it.
struct GroupThousands {
    static TextEditValue format(const TextEditValue& oldValue, const TextEditValue& newValue);
    TextEditValue operator()(const TextEditValue& oldValue, const TextEditValue& newValue) const {
        return format(oldValue, newValue);
    }
};

}  // namespace velora
