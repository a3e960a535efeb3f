#pragma once

#include <QWidget>

#include "kit/text/shaped_text.h"

namespace velora {

class PosSpinner;

// What a page shows while its data load for the first time: centred, with
// `inset` above and below, the brand ring spinner (26 x 26), a gap of 12 and
// "جارٍ التحميل…" in muted sans 12.5.
class LoadingPane : public QWidget {
    Q_OBJECT
public:
    static inline const QString kText = QStringLiteral("جارٍ التحميل…");

    explicit LoadingPane(qreal inset = 48, QWidget* parent = nullptr);

    PosSpinner* spinner() const { return m_spinner; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QRectF textRect() const;
    ShapedText shapedText() const;
    void place();

    qreal m_inset;
    PosSpinner* m_spinner;
};

}  // namespace velora
