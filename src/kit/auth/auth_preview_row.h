#pragma once

#include <QWidget>

#include <optional>

namespace velora {

class TextBlock;

// One row of a side preview: the label, muted, at the start and the value at
// the end (weight 800, dark grey), one line cut with an ellipsis. A missing
// value shows "—" in a faded grey; a monospaced value is laid out left to
// right.
class AuthPreviewRow : public QWidget {
    Q_OBJECT
public:
    AuthPreviewRow(QString label, std::optional<QString> value, bool mono = false,
                   QWidget* parent = nullptr);

    void setValue(std::optional<QString> value);
    // As shown ("—" when missing).
    QString shownValue() const;

private:
    TextBlock* m_value;
    bool m_mono;
};

}  // namespace velora
