/*
 * Runs a print action on a press and reports the outcome in a floating message. run() starts
 * nothing while a print is in progress; otherwise it gives runAwaitedAction() a guarded pointer to
 * the button, a copy of the action, and callbacks for the busy state and the result. While busy, a
 * child spinner stands where the icon is painted, so placeSpinner() and paintButton() must compute
 * the same icon position. A config listener keeps the tip and m_hasPrinter current.
 */
#include "features/printing/presentation/print_button.h"
#include "kit/layout/paint_direction.h"
#include "kit/theme/colour_roles.h"

#include "domain/common/bidi_text.h"

#include <QPainter>
#include <QPointer>

#include "core/providers/provider_container.h"
#include "core/utils/async.h"
#include "features/printing/application/printer_providers.h"
#include "kit/controls/awaited_action.h"
#include "kit/controls/pos_spinner.h"
#include "kit/icon/ic.h"
#include "kit/overlay/floating_message.h"
#include "kit/overlay/overlay_host.h"
#include "kit/theme/app_text.h"
#include "kit/theme/display_scale.h"

namespace velora {

namespace {
constexpr qreal kIcon = 16;
constexpr qreal kSpinner = 15;
constexpr qreal kGap = 9;
constexpr qreal kPrintButtonPadH = 18;
constexpr qreal kHeight = 42;
constexpr qreal kRadius = 12;

// Shared by measuring and painting so both use the same font. The colour has no effect on the
// width, which is why the measuring code can pass any.
TextStyle labelStyle(const QColor& color) {
    return AppText::sans(14).withColor(color).withWeight(800);
}
}  // namespace

PrintButton::PrintButton(ProviderContainer& container, QString label, Action action, bool primary,
                         QWidget* parent)
    : HoverButton(parent),
      m_label(std::move(label)),
      m_action(std::move(action)),
      m_primary(primary) {
    setObjectName(QStringLiteral("printButton"));
    setOnTap([this] { run(); });
    setFocusPolicy(Qt::StrongFocus);
    // A child outside any layout, so placeSpinner() has to position it by hand.
    m_spinner = new PosSpinner(primary ? T::white : T::brand, 2.2, kSpinner, this);
    m_spinner->hide();
    container.listen(printerConfigProvider, this,
                     [this](const AsyncValue<PrinterConfig>& config) {
                         const PrinterConfig* c = config.valueOrNull();
                         // A config that has no value yet counts as no printer. The flag feeds the
                         // tip and hasPrinter() only; run() does not check it, so a press still
                         // starts the action.
                         m_hasPrinter = c && c->isConfigured();
                         setTip(m_hasPrinter ? QString() : PrinterService::kNotConfigured);
                     },
                     {.fireImmediately = true});
}

QString PrintButton::successText(int dotRows) {
    return QStringLiteral("تمت الطباعة · %1 سطر نقطي").arg(dotRows);
}

QString PrintButton::successText(const PrintResult& result) {
    QString text = successText(result.dotRows);
    if (result.file) {
        text += QStringLiteral(" — حُفظت في الملف ") + isolate(*result.file);
    }
    return text;
}

void PrintButton::run() {
    if (m_busy || !m_action) {
        return;
    }
    // The task gets its own copy of the action and a guarded pointer, so neither depends on the
    // button staying alive.
    runUnawaited(runTask(QPointer<PrintButton>(this), m_action));
}

QCoro::Task<> PrintButton::runTask(QPointer<PrintButton> self, Action action) {
    return runAwaitedAction<PrintResult>(
        std::move(self), [](PrintButton& button, bool busy) { button.setBusy(busy); },
        std::move(action),
        [](FloatingMessenger* messenger, const PrintResult& result) {
            // Without a messenger there is nowhere to show the outcome, so it is dropped.
            if (!messenger)
                return;
            FloatingMessageOptions options;
            options.width = 360;
            if (result.ok) {
                options.text = successText(result);
                // A path takes longer to read than a line count, and is shown
                // whole.
                options.durationMs = result.file ? FloatingMessageOptions::kLongMs
                                                 : FloatingMessageOptions::kShortMs;
                if (result.file) {
                    options.width = 480;
                    options.maxLines = 4;
                }
            } else {
                // A failure that carries no error text gets the fixed fallback wording.
                options.text = result.error.value_or(QString::fromUtf8(kFailedFallback));
                options.warning = true;
                options.durationMs = FloatingMessageOptions::kLongMs;
            }
            // Removes what is showing first, so the new result takes its place.
            messenger->clear();
            messenger->show(options);
        });
}

void PrintButton::setBusy(bool busy) {
    m_busy = busy;
    m_spinner->setVisible(busy);
    placeSpinner();
    update();
}

// Adds the icon, the gap and the padding on both sides to the label: at a scale of 1, a 70 pixel
// label gives 70 + 16 + 9 + 36 = 131.
QSize PrintButton::sizeHint() const {
    const qreal text = QFontMetricsF(labelStyle(T::ink).font()).horizontalAdvance(m_label);
    return QSize(
        static_cast<int>(std::ceil(text + dp(kIcon) + dp(kGap) + 2 * dp(kPrintButtonPadH))),
        dpi(kHeight));
}

void PrintButton::resizeEvent(QResizeEvent* event) {
    HoverButton::resizeEvent(event);
    placeSpinner();
}

void PrintButton::placeSpinner() {
    const qreal text = QFontMetricsF(labelStyle(T::ink).font()).horizontalAdvance(m_label);
    const qreal content = dp(kIcon) + dp(kGap) + text;
    const qreal start = (width() - content) / 2;
    // The slot is taken from the start edge, so in a right-to-left window the icon lands on the
    // right.
    const qreal iconX = PaintDirection(this).from(QRectF(rect()), start).take(dp(kIcon), 0).left();
    const int side = dpi(kSpinner);
    // The spinner is slightly smaller than the icon, 15 against 16, and is centred within the
    // icon's slot.
    m_spinner->setGeometry(static_cast<int>(iconX + (dp(kIcon) - side) / 2), (height() - side) / 2,
                           side, side);
}

void PrintButton::paintButton(QPainter& p, const Look& look) {
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fill;
    QColor border;
    QColor ink;
    if (m_primary) {
        fill = look.hover > 0.5 ? Roles::accentFill.strong : Roles::accentFill.base;
        border = fill;
        ink = T::white;
    } else {
        fill = T::white;
        border = look.hover > 0.5 ? T::brand : T::line;
        ink = T::ink;
    }
    p.setPen(QPen(border, dp(1)));
    p.setBrush(fill);
    p.drawRoundedRect(box, dp(kRadius), dp(kRadius));

    const QFont font = labelStyle(ink).font();
    const qreal text = QFontMetricsF(font).horizontalAdvance(m_label);
    const qreal content = dp(kIcon) + dp(kGap) + text;
    // Half of the space left over, so icon and label are centred as one block: 131 wide with 95 of
    // content starts 18 in.
    const qreal start = (width() - content) / 2;
    // Reading order from the start edge: the icon, then the label.
    auto run = PaintDirection(this).from(QRectF(rect()), start);
    const qreal iconX = run.take(dp(kIcon), 0, dp(kGap)).left();
    const qreal textX = run.take(text, 0).left();
    // While busy the slot stays empty for the spinner, and the label does not move.
    if (!m_busy) {
        Ic::paint(p, QRectF(iconX, (height() - dp(kIcon)) / 2, dp(kIcon), dp(kIcon)),
                  PosIcon::print, ink);
    }
    p.setFont(font);
    p.setPen(ink);
    // The extra pixel keeps a fractional text width from clipping the last letter.
    p.drawText(QRectF(textX, 0, text + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, m_label);
}

}  // namespace velora
