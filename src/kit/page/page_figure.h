#pragma once

#include <QWidget>

namespace velora {

class TextBlock;

// A captioned figure inside a card: the caption (one line, muted) and, 3 px
// below it, the value part; as narrow as its content, at the start.
class PageFigure : public QWidget {
    Q_OBJECT
public:
    PageFigure(QString label, QWidget* value, QWidget* parent = nullptr);
    TextBlock* label() const { return m_label; }
    QWidget* value() const { return m_value; }

private:
    TextBlock* m_label;
    QWidget* m_value;
};

}  // namespace velora
