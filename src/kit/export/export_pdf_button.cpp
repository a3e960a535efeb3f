#include "kit/export/export_pdf_button.h"
#include "kit/layout/paint_direction.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

#include "core/utils/async.h"
#include "kit/controls/pos_spinner.h"
#include "kit/export/show_export_result.h"
#include "kit/icon/ic.h"
#include "kit/overlay/floating_message.h"
#include "kit/theme/app_text.h"
#include "kit/theme/display_scale.h"
#include "kit/theme/tokens.h"

namespace velora {

namespace {
constexpr qreal kPdfButtonIcon = 14;
constexpr qreal kPdfButtonGap = 6;
constexpr qreal kPdfButtonPadH = 10;
constexpr qreal kPdfButtonHeight = 32;
constexpr qreal kPdfButtonRadius = 9;
constexpr qreal kPdfButtonBar = 3;

TextStyle pdfButtonLabelStyle(const QColor& color) {
    return AppText::sans(12.5).withColor(color).withWeight(800);
}
}  // namespace

ExportPdfButton::ExportPdfButton(QString label, Action action, QWidget* parent)
    : ExportPdfButton(
          std::move(label),
          action ? ProgressAction([action = std::move(action)](Progress) { return action(); })
                 : ProgressAction(),
          parent) {}

ExportPdfButton::ExportPdfButton(QString label, ProgressAction action, QWidget* parent)
    : HoverButton(parent), m_label(std::move(label)), m_action(std::move(action)) {
    setObjectName(QStringLiteral("exportPdfButton"));
    setOnTap([this] { run(); });
    setTip(QStringLiteral("حفظ نسخة PDF"));
    setHoverCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFocusRadius(kPdfButtonRadius);
    m_spinner = new PosSpinner(T::brand, 2, kPdfButtonIcon, this);
    m_spinner->hide();
}

void ExportPdfButton::run() {
    if (m_busy || !m_action) {
        return;
    }
    runUnawaited(runTask(QPointer<ExportPdfButton>(this), m_action));
}

QCoro::Task<> ExportPdfButton::runTask(QPointer<ExportPdfButton> self, ProgressAction action) {
    self->setBusy(true);
    // Taken before the wait, so that the message can still be shown.
    QPointer<FloatingMessenger> messenger = FloatingMessenger::of(self);
    ExportResult result;
    Progress progress = [self](double done) {
        if (self && self->m_busy) {
            self->setProgress(done);
        }
    };
    try {
        auto exporting = action(std::move(progress));
        result = co_await std::move(exporting);
    } catch (...) {
        if (self) {
            self->setBusy(false);
        }
        throw;
    }
    if (!self) {
        co_return;
    }
    showExportResult(messenger, result);
    self->setBusy(false);
    emit self->finished(result);
}

void ExportPdfButton::setBusy(bool busy) {
    m_busy = busy;
    m_progress = 0;
    m_spinner->setVisible(busy);
    placeSpinner();
    update();
}

void ExportPdfButton::setProgress(double done) {
    done = std::clamp(done, 0.0, 1.0);
    if (done == m_progress) {
        return;
    }
    m_progress = done;
    update();
}

qreal ExportPdfButton::textWidth() const {
    return QFontMetricsF(pdfButtonLabelStyle(T::ink).font()).horizontalAdvance(m_label);
}

QSize ExportPdfButton::sizeHint() const {
    return QSize(static_cast<int>(std::ceil(textWidth() + dp(kPdfButtonIcon) + dp(kPdfButtonGap) +
                                            2 * dp(kPdfButtonPadH))),
                 dpi(kPdfButtonHeight));
}

void ExportPdfButton::resizeEvent(QResizeEvent* event) {
    HoverButton::resizeEvent(event);
    placeSpinner();
}

void ExportPdfButton::placeSpinner() {
    const qreal content = dp(kPdfButtonIcon) + dp(kPdfButtonGap) + textWidth();
    const qreal start = (width() - content) / 2;
    const qreal iconX =
        PaintDirection(this).from(QRectF(rect()), start).take(dp(kPdfButtonIcon), 0).left();
    const int side = dpi(kPdfButtonIcon);
    m_spinner->setGeometry(static_cast<int>(iconX), (height() - side) / 2, side, side);
}

void ExportPdfButton::paintButton(QPainter& p, const Look& look) {
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const bool hot = look.hover > 0.5;
    p.setPen(QPen(hot ? T::brand : T::line, dp(1)));
    p.setBrush(hot ? T::brandSoft : T::white);
    p.drawRoundedRect(box, dp(kPdfButtonRadius), dp(kPdfButtonRadius));

    const QColor ink = hot ? T::brand : T::ink;
    const QFont font = pdfButtonLabelStyle(ink).font();
    const qreal text = textWidth();
    const qreal content = dp(kPdfButtonIcon) + dp(kPdfButtonGap) + text;
    const qreal start = (width() - content) / 2;
    const PaintDirection dir(this);
    // Reading order from the start edge: the icon, then the label.
    auto run = dir.from(QRectF(rect()), start);
    const qreal iconX = run.take(dp(kPdfButtonIcon), 0, dp(kPdfButtonGap)).left();
    const qreal textX = run.take(text, 0).left();
    if (!m_busy) {
        Ic::paint(p,
                  QRectF(iconX, (height() - dp(kPdfButtonIcon)) / 2, dp(kPdfButtonIcon),
                         dp(kPdfButtonIcon)),
                  PosIcon::download, ink);
    }
    p.setFont(font);
    p.setPen(ink);
    p.drawText(QRectF(textX, 0, text + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, m_label);

    if (m_busy && m_progress > 0) {
        // The bar runs along the foot inside the rounded box, from the start
        // edge (the right one in Arabic).
        const qreal inset = dp(kPdfButtonRadius) / 2;
        const qreal track = std::max<qreal>(box.width() - 2 * inset, 0);
        const qreal bar = dp(kPdfButtonBar);
        const QRectF full(box.left() + inset, box.bottom() - bar - dp(2), track, bar);
        p.setPen(Qt::NoPen);
        p.setBrush(T::line);
        p.drawRoundedRect(full, bar / 2, bar / 2);
        const qreal filled = track * m_progress;
        const QRectF done = dir.atStart(full, filled);
        p.setBrush(T::brand);
        p.drawRoundedRect(done, bar / 2, bar / 2);
    }
}

}  // namespace velora
