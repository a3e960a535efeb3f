#pragma once

#include <QColor>
#include <QWidget>

#include "kit/theme/app_text.h"

namespace velora {

// A rounded square with one or two initials, `size` on each side (pages use
// 36, 38, 42 and 54); the corner and the initials scale from the usual 38
// (radius 11, text 14).
class PageAvatar : public QWidget {
    Q_OBJECT
public:
    PageAvatar(QString text, QColor color, QColor textColor, qreal size = 38,
               QWidget* parent = nullptr);

    QString text() const { return m_text; }
    qreal side() const { return m_size; }
    qreal radius() const { return 11 * m_size / 38; }
    TextStyle textStyle() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    QColor m_color;
    QColor m_textColor;
    qreal m_size;
};

}  // namespace velora
