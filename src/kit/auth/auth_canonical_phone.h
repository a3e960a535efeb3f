#pragma once

#include <QWidget>

namespace velora {

class TextBlock;

// The line under a phone field that says how the number will be kept: a
// small check icon, "سيُحفظ باسم " and "+" with the digits, monospaced, bold,
// brand blue and left to right.
class AuthCanonicalPhone : public QWidget {
    Q_OBJECT
public:
    // `normalised`: the digits, without a plus sign.
    explicit AuthCanonicalPhone(const QString& normalised, QWidget* parent = nullptr);

    void setPhone(const QString& normalised);
    // "+" and the digits, as shown.
    QString shownPhone() const;

private:
    TextBlock* m_number;
};

}  // namespace velora
