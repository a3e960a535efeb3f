/*
 * A button that runs an asynchronous export, with a spinner in the icon's place until it ends. A
 * tap goes through run() to the coroutine runTask(), which turns the busy state on, waits for the
 * action, shows the result and emits finished. placeSpinner() and paintButton() work out the same
 * icon position separately, so a change to the layout belongs in both.
 */
#include "app/kit/export/export_pdf_button.h"

#include <QPainter>

#include <cmath>

#include "app/kit/controls/pos_spinner.h"
#include "app/kit/export/show_export_result.h"
#include "app/kit/icon/ic.h"
#include "app/kit/overlay/floating_message.h"
#include "app/theme/app_text.h"
#include "app/theme/display_scale.h"
#include "app/theme/tokens.h"
#include "core/utils/async.h"

namespace velora {

namespace {
constexpr qreal kIcon = 14;
constexpr qreal kGap = 6;
constexpr qreal kPadH = 10;
constexpr qreal kHeight = 32;
constexpr qreal kRadius = 9;

TextStyle labelStyle(const QColor& color) {
    return AppText::sans(12.5).withColor(color).withWeight(800);
}
}  // namespace

ExportPdfButton::ExportPdfButton(QString label, Action action, QWidget* parent)
    : HoverButton(parent), m_label(std::move(label)), m_action(std::move(action)) {
    setObjectName(QStringLiteral("exportPdfButton"));
    setOnTap([this] { run(); });
    setTip(QStringLiteral("حفظ نسخة PDF"));
    setHoverCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFocusRadius(kRadius);
    m_spinner = new PosSpinner(T::brand, 2, kIcon, this);
    m_spinner->hide();
}

void ExportPdfButton::run() {
    // The coroutine sets m_busy before its first wait, so a second tap during an export ends here.
    if (m_busy || !m_action) {
        return;
    }
    runUnawaited(runTask(QPointer<ExportPdfButton>(this), m_action));
}

// Both parameters are taken by value so that they live in the coroutine's frame. The button may be
// destroyed during the wait, and self then turns null.
QCoro::Task<> ExportPdfButton::runTask(QPointer<ExportPdfButton> self, Action action) {
    self->setBusy(true);
    // Taken before the wait, so that the message can still be shown.
    QPointer<FloatingMessenger> messenger = FloatingMessenger::of(self);
    ExportResult result;
    try {
        auto exporting = action();
        result = co_await std::move(exporting);
    } catch (...) {
        if (self) {
            self->setBusy(false);
        }
        // A failed export leaves the button usable again, but shows no message and emits no
        // finished; the exception goes on to the caller's wrapper.
        throw;
    }
    if (!self) {
        co_return;
    }
    showExportResult(messenger, result);
    self->setBusy(false);
    // Emitted last, when the button is idle again, because a slot may start another export or
    // delete the button.
    emit self->finished(result);
}

void ExportPdfButton::setBusy(bool busy) {
    m_busy = busy;
    m_spinner->setVisible(busy);
    placeSpinner();
    // The icon is painted only while idle, so the button must be redrawn along with the spinner's
    // change.
    update();
}

qreal ExportPdfButton::textWidth() const {
    return QFontMetricsF(labelStyle(T::ink).font()).horizontalAdvance(m_label);
}

QSize ExportPdfButton::sizeHint() const {
    // Rounded up so that the label is not squeezed. Where dp() changes nothing, a label 70.3 wide
    // gives 14 + 6 + 70.3 + 20 = 110.3, so 111.
    return QSize(static_cast<int>(std::ceil(textWidth() + dp(kIcon) + dp(kGap) + 2 * dp(kPadH))),
                 dpi(kHeight));
}

void ExportPdfButton::resizeEvent(QResizeEvent* event) {
    HoverButton::resizeEvent(event);
    placeSpinner();
}

void ExportPdfButton::placeSpinner() {
    const qreal content = dp(kIcon) + dp(kGap) + textWidth();
    const qreal start = (width() - content) / 2;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // Icon and label are centred as one block, mirrored for right-to-left. With a width of 120 and
    // content of 90, start is 15, and the 14 wide icon sits at 15, or at 120 - 15 - 14 = 91 when
    // mirrored.
    const qreal iconX = rtl ? width() - start - dp(kIcon) : start;
    const int side = dpi(kIcon);
    m_spinner->setGeometry(static_cast<int>(iconX), (height() - side) / 2, side, side);
}

void ExportPdfButton::paintButton(QPainter& p, const Look& look) {
    p.setRenderHint(QPainter::Antialiasing);
    // A pen is centred on its path, so the half-pixel inset keeps a one-pixel outline inside the
    // widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const bool hot = look.hover > 0.5;
    p.setPen(QPen(hot ? T::brand : T::line, dp(1)));
    p.setBrush(hot ? T::brandSoft : T::white);
    p.drawRoundedRect(box, dp(kRadius), dp(kRadius));

    const QColor ink = hot ? T::brand : T::ink;
    const QFont font = labelStyle(ink).font();
    const qreal text = textWidth();
    const qreal content = dp(kIcon) + dp(kGap) + text;
    const qreal start = (width() - content) / 2;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const qreal iconX = rtl ? width() - start - dp(kIcon) : start;
    const qreal textX = rtl ? start : start + dp(kIcon) + dp(kGap);
    if (!m_busy) {
        Ic::paint(p, QRectF(iconX, (height() - dp(kIcon)) / 2, dp(kIcon), dp(kIcon)),
                  PosIcon::download, ink);
    }
    p.setFont(font);
    p.setPen(ink);
    // The extra pixel keeps rounding from clipping the last glyph.
    p.drawText(QRectF(textX, 0, text + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, m_label);
}

}  // namespace velora
