#pragma once

#include <QWidget>

#include <optional>

#include "kit/theme/app_text.h"

namespace velora {

// A label on one line that, when wider (or taller) than its slot, is shrunk
// as a whole until it fits: never wrapped, cut or enlarged. Centred when the
// alignment is centre; otherwise centred vertically at the start edge of the
// reading direction (the right edge in the right-to-left interface).
class FitText : public QWidget {
    Q_OBJECT
public:
    explicit FitText(QString text, TextStyle style, std::optional<Qt::Alignment> align = {},
                     QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return m_text; }
    void setStyle(const TextStyle& style);

    // The natural size of the line at the current scale.
    QSizeF naturalSize() const;
    // The factor the line is drawn at in a slot of `slot` (<= 1).
    qreal scaleFor(const QSizeF& slot) const;
    // Where the scaled line sits inside `slot` for a reading direction.
    QRectF lineRect(const QRectF& slot, Qt::LayoutDirection direction) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    TextStyle m_style;
    std::optional<Qt::Alignment> m_align;
};

}  // namespace velora
