/*
 * Shows a spinner with a line of text below it, centred as one block. The spinner is a child
 * widget positioned by place(), while the text is painted into textRect(). Both work out the
 * block's height themselves and must stay in step.
 */
#include "app/kit/loading_pane.h"

#include <QEvent>
#include <QPainter>

#include "app/kit/pos_spinner.h"
#include "app/theme/app_text.h"
#include "app/theme/display_scale.h"
#include "app/theme/tokens.h"

namespace velora {

namespace {

TextStyle paneText() {
    return AppText::sans(12.5).withColor(T::muted);
}

constexpr qreal kSpinnerBox = 26;
constexpr qreal kGap = 12;

}  // namespace

LoadingPane::LoadingPane(qreal inset, QWidget* parent)
    : QWidget(parent), m_inset(inset), m_spinner(new PosSpinner(T::brand, 2.6, kSpinnerBox, this)) {
    setObjectName(QStringLiteral("loadingPane"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    place();
}

QSize LoadingPane::sizeHint() const {
    const QFontMetricsF fm(paneText().font());
    const qreal w = std::max(dp(kSpinnerBox), fm.horizontalAdvance(kText));
    // The inset counts only towards the preferred size, not the placement. Where dp() changes
    // nothing, an inset of 20 and a font height of 15 give 40 + 26 + 12 + 15 = 93, plus one pixel
    // against rounding down.
    const qreal h = dp(m_inset) * 2 + dp(kSpinnerBox) + dp(kGap) + fm.height();
    return QSizeF(w, h).toSize().grownBy({0, 0, 1, 1});
}

QRectF LoadingPane::textRect() const {
    const QFontMetricsF fm(paneText().font());
    const qreal blockH = dp(kSpinnerBox) + dp(kGap) + fm.height();
    // In a height of 200 with a font height of 15 the block is 53 high and starts at 73.5, so the
    // text starts at 111.5.
    const qreal top = (height() - blockH) / 2 + dp(kSpinnerBox) + dp(kGap);
    return {0, top, static_cast<qreal>(width()), fm.height()};
}

void LoadingPane::place() {
    const QFontMetricsF fm(paneText().font());
    const qreal blockH = dp(kSpinnerBox) + dp(kGap) + fm.height();
    const int side = dpi(kSpinnerBox);
    m_spinner->setGeometry((width() - side) / 2,
                           static_cast<int>(std::lround((height() - blockH) / 2)), side, side);
}

void LoadingPane::resizeEvent(QResizeEvent* event) {
    place();
    QWidget::resizeEvent(event);
}

void LoadingPane::paintEvent(QPaintEvent*) {
    place();  // follows a change of display scale without a resize
    QPainter p(this);
    const TextStyle style = paneText();
    p.setFont(style.font());
    p.setPen(style.color);
    p.drawText(textRect(), Qt::AlignHCenter | Qt::AlignVCenter, kText);
}

}  // namespace velora
