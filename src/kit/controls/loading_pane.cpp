/*
 * Lays out a spinner and one line of text as a single block centred in the widget. The spinner is
 * a child widget that place() moves, while the text is drawn by paintEvent(). Both place() and
 * textRect() work out the same block height, so a change to one must be made in the other.
 */
#include "kit/controls/loading_pane.h"

#include <QEvent>
#include <QPainter>

#include <cmath>

#include "kit/controls/pos_spinner.h"
#include "kit/text/shaped_text.h"
#include "kit/theme/app_text.h"
#include "kit/theme/display_scale.h"
#include "kit/theme/tokens.h"

namespace velora {

namespace {

TextStyle paneText() {
    return AppText::sans(12.5).withColor(T::muted);
}

constexpr qreal kSpinnerBox = 26;
constexpr qreal kLoadingPaneGap = 12;

}  // namespace

LoadingPane::LoadingPane(qreal inset, QWidget* parent)
    : QWidget(parent), m_inset(inset), m_spinner(new PosSpinner(T::brand, 2.6, kSpinnerBox, this)) {
    setObjectName(QStringLiteral("loadingPane"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    place();
}

// Shaped anew on each call, so measuring and drawing both follow the current layout direction.
ShapedText LoadingPane::shapedText() const {
    ShapedTextOptions options;
    options.singleLine = true;
    options.direction = layoutDirection();
    return ShapedText::shape(kText, paneText(), options);
}

QSize LoadingPane::sizeHint() const {
    const QSizeF text = shapedText().size();
    const qreal w = std::max(dp(kSpinnerBox), text.width());
    // The inset counts only here, as room asked of the layout. With dp() leaving numbers as they
    // are, an inset of 48 and text 18 high give 96 + 26 + 12 + 18 = 152.
    const qreal h = dp(m_inset) * 2 + dp(kSpinnerBox) + dp(kLoadingPaneGap) + text.height();
    return {static_cast<int>(std::ceil(w)), static_cast<int>(std::ceil(h))};
}

QRectF LoadingPane::textRect() const {
    const qreal textH = shapedText().height();
    const qreal blockH = dp(kSpinnerBox) + dp(kLoadingPaneGap) + textH;
    // In a pane 200 high with text 18 high the block is 56: it starts at 72 and the text at 72 +
    // 26 + 12 = 110.
    const qreal top = (height() - blockH) / 2 + dp(kSpinnerBox) + dp(kLoadingPaneGap);
    return {0, top, static_cast<qreal>(width()), textH};
}

void LoadingPane::place() {
    const qreal blockH = dp(kSpinnerBox) + dp(kLoadingPaneGap) + shapedText().height();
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
    p.setRenderHint(QPainter::TextAntialiasing);
    shapedText().draw(p, textRect(), Qt::AlignHCenter);
}

}  // namespace velora
