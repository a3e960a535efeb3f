/*
 * Slides a sheet with a top bar and a scrolled body over what lies behind the view, and slides it
 * out again on back. One animation value between 0 and 1 drives both ways: slideOffset() turns it
 * into a distance and place() moves the sheet there, also on show and resize. The first show
 * starts the slide in; back() runs the value down to 0 and then calls onBack.
 */
#include "kit/page/page_mobile_view.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include "kit/controls/hover_button.h"
#include "kit/icon/ic.h"
#include "kit/page/page_paint_p.h"
#include "kit/text/text_block.h"

namespace velora {

namespace {

constexpr int kInMs = 260;
constexpr int kOutMs = 230;

QEasingCurve slideInCurve() {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    // Both control points sit at x 0.2, so the sheet covers most of the way early and then
    // settles: after about 72 of the 260 ms it has done 80 percent.
    curve.addCubicBezierSegment(QPointF(0.2, 0.8), QPointF(0.2, 1.0), QPointF(1, 1));
    return curve;
}

// The top bar: white with a hairline along its bottom.
class MobileBar : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), T::white);
        painter.fillRect(QRectF(0, height() - 1, width(), 1), T::line);
    }
};

}  // namespace

PageMobileView::PageMobileView(QString title, QString subtitle, std::function<void()> onBack,
                               QWidget* body, QWidget* parent)
    : QWidget(parent), m_onBack(std::move(onBack)), m_body(body) {
    setObjectName(QStringLiteral("pageMobileView"));
    m_sheet = new QWidget(this);
    m_sheet->setObjectName(QStringLiteral("pageMobileSheet"));
    auto* column = new QVBoxLayout(m_sheet);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* bar = new MobileBar(m_sheet);
    bar->setObjectName(QStringLiteral("pageMobileBar"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(dpMargins(12, 10, 12, 10));
    row->setSpacing(dpi(10));
    m_back = new HoverButton([this] { back(); }, bar);
    m_back->setObjectName(QStringLiteral("pageMobileBack"));
    m_back->setTip(QStringLiteral("رجوع"));
    m_back->setAccessibleName(QStringLiteral("رجوع"));
    m_back->setFocusRadius(22);
    m_back->setFixedSize(dpSize(44, 44));
    m_back->setPainter([](QPainter& p, const QRectF& r, const HoverButton::Look& look) {
        paintRoundedBox(p, r, r.width() / 2, T::mix(T::page, T::soft, look.hover));
        const qreal side = dp(22);
        Ic::paint(p, QRectF(r.center() - QPointF(side / 2, side / 2), QSizeF(side, side)),
                  PosIcon::chevR, T::ink2);
    });
    row->addWidget(m_back);
    auto* titleText = new TextBlock(std::move(title), AppText::mono(15).withWeight(800));
    titleText->setObjectName(QStringLiteral("pageMobileTitle"));
    titleText->setLtr(true);
    titleText->setSingleLine(true);
    // Without a subtitle the title takes the spare width; with one it keeps its own width and the
    // subtitle stretches instead.
    row->addWidget(titleText, subtitle.isEmpty() ? 1 : 0);
    if (!subtitle.isEmpty()) {
        auto* sub = new TextBlock(std::move(subtitle),
                                  AppText::sans(12.5).withWeight(600).withColor(T::muted));
        sub->setObjectName(QStringLiteral("pageMobileSubtitle"));
        sub->setSingleLine(true);
        row->addWidget(sub, 1);
    }
    column->addWidget(bar);

    auto* scroll = new QScrollArea(m_sheet);
    scroll->setFocusPolicy(Qt::NoFocus);  // its contents take the focus
    scroll->setObjectName(QStringLiteral("pageMobileScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* holder = new QWidget;
    auto* inner = new QVBoxLayout(holder);
    inner->setContentsMargins(dpMargins(14, 14, 14, 28));
    if (body) {
        inner->addWidget(body);
    }
    inner->addStretch(1);
    scroll->setWidget(holder);
    // setWidget turns the content's background filling on; the colour under
    // the scroll view shows through instead.
    holder->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    column->addWidget(scroll, 1);

    m_slide.setStartValue(0.0);
    m_slide.setEndValue(1.0);
    connect(&m_slide, &QVariantAnimation::valueChanged, this, [this] { place(); });
}

qreal PageMobileView::slideOffset() const {
    // Before the first show the value counts as 0, so the sheet waits one full width to the left.
    // At width 400 a value of 0.25 gives -300, and 1 gives 0.
    const qreal t = m_slide.state() == QAbstractAnimation::Stopped && !m_started
                        ? 0.0
                        : m_slide.currentValue().toReal();
    return -width() * (1 - t);
}

void PageMobileView::settle() {
    if (m_slide.state() == QAbstractAnimation::Running) {
        // Reaching the end time finishes the animation at once. For a closing view this runs
        // onBack before settle() returns.
        m_slide.setCurrentTime(
            m_slide.direction() == QAbstractAnimation::Backward ? 0 : m_slide.duration());
    }
}

void PageMobileView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Only the first show plays the slide; hiding the view and showing it again leaves the sheet
    // where it stands.
    if (!m_started) {
        m_started = true;
        m_slide.setDuration(kInMs);
        m_slide.setEasingCurve(slideInCurve());
        m_slide.setDirection(QAbstractAnimation::Forward);
        m_slide.start();
    }
    place();
}

void PageMobileView::back() {
    if (m_closing) {
        return;
    }
    m_closing = true;
    m_slide.stop();
    // Out: from where the slide stands now, on the ease-in curve run backwards.
    m_slide.setDuration(kOutMs);
    // Run backwards, this curve leaves fast and slows down: halfway, at 115 ms, the value is
    // 0.125, so a sheet 400 wide already stands at -350.
    m_slide.setEasingCurve(QEasingCurve::InCubic);
    m_slide.setDirection(QAbstractAnimation::Backward);
    QPointer<PageMobileView> self(this);
    // Connected only here, after the entering slide has been stopped, so the end of that slide
    // can't call onBack.
    connect(
        &m_slide, &QVariantAnimation::finished, this,
        [self] {
            if (self && self->isVisible() && self->m_onBack) {
                // The copy keeps the callback alive while it runs, even if it deletes this view
                // and m_onBack with it.
                auto onBack = self->m_onBack;
                onBack();
            }
        },
        Qt::SingleShotConnection);
    m_slide.setCurrentTime(m_slide.duration());
    m_slide.start();
}

void PageMobileView::resizeEvent(QResizeEvent*) {
    place();
}

void PageMobileView::place() {
    m_sheet->setGeometry(static_cast<int>(std::lround(slideOffset())), 0, width(), height());
}

void PageMobileView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Only the area under the sheet is filled; the strip it has not reached yet stays unpainted
    // and shows what is behind the view.
    painter.fillRect(m_sheet->geometry(), T::page);
}

}  // namespace velora
