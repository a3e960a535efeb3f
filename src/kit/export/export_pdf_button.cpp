/*
 * Runs an export when pressed and shows its course on the button itself. A press goes through
 * run() to runTask(), which hands the shared awaited-action helper a way to set busy, a way to
 * start the export and a way to show the result. The busy flag and the progress share are the only
 * state: faceContent() and paintButton() read them, and setBusy() resets the share.
 */
#include "kit/export/export_pdf_button.h"
#include "kit/layout/paint_direction.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

#include "core/utils/async.h"
#include "kit/controls/awaited_action.h"
#include "kit/controls/pos_spinner.h"
#include "kit/export/show_export_result.h"
#include "kit/overlay/floating_message.h"
#include "kit/overlay/overlay_host.h"
#include "kit/style/kit_styles.h"
#include "kit/theme/display_scale.h"
#include "kit/theme/tokens.h"

namespace velora {

namespace {
// The progress bar's thickness along the foot.
constexpr qreal kPdfButtonBar = 3;
// The spinner in the download icon's place.
constexpr qreal kPdfSpinner = 14;
}  // namespace

// Wraps the plain action in one that ignores the progress callback. An empty action must stay
// empty: a wrapper around it would count as set, pass the check in run() and throw when called.
ExportPdfButton::ExportPdfButton(QString label, Action action, QWidget* parent)
    : ExportPdfButton(
          std::move(label),
          action ? ProgressAction([action = std::move(action)](Progress) { return action(); })
                 : ProgressAction(),
          parent) {}

ExportPdfButton::ExportPdfButton(QString label, ProgressAction action, QWidget* parent)
    : Button(st::ghostButtonCompact,
             {.label = std::move(label),
              .icon = PosIcon::download,
              .onTap = [this] { run(); },
              .tooltip = QStringLiteral("حفظ نسخة PDF"),
              .name = QStringLiteral("exportPdfButton")},
             parent),
      m_action(std::move(action)) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setHoverCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // A child widget, so the button deletes it. It stays hidden until setBusy(true).
    m_spinner = new PosSpinner(T::brand, 2, kPdfSpinner, this);
    m_spinner->hide();
}

void ExportPdfButton::run() {
    // The busy flag is the only guard against a second export running beside the first.
    if (m_busy || !m_action) {
        return;
    }
    runUnawaited(runTask(QPointer<ExportPdfButton>(this), m_action));
}

// Static, with a guarded pointer and its own copy of the action, so the running export does not
// rely on the button still being there.
QCoro::Task<> ExportPdfButton::runTask(QPointer<ExportPdfButton> self, ProgressAction action) {
    auto start = [self, action = std::move(action)] {
        return action([self](double done) {
            // Drops reports that come after the button is gone or the export has ended; a late one
            // would otherwise leave a share above 0 on an idle button.
            if (self && self->m_busy) {
                self->setProgress(done);
            }
        });
    };
    return runAwaitedAction<ExportResult>(
        std::move(self), [](ExportPdfButton& button, bool busy) { button.setBusy(busy); },
        std::move(start),
        [](FloatingMessenger* messenger, const ExportResult& result) {
            showExportResult(messenger, result);
        });
}

void ExportPdfButton::setBusy(bool busy) {
    // Set before the spinner is placed, since faceContent() reads it. The share goes back to 0
    // both at the start and at the end.
    m_busy = busy;
    m_progress = 0;
    m_spinner->setVisible(busy);
    placeSpinner();
    update();
}

void ExportPdfButton::setProgress(double done) {
    done = std::clamp(done, 0.0, 1.0);
    // Repeated values cost no repaint: reports of 1.0 and then 1.2 both clamp to 1, and the second
    // stops here.
    if (done == m_progress) {
        return;
    }
    m_progress = done;
    update();
}

ButtonContent ExportPdfButton::faceContent() const {
    ButtonContent content = Button::faceContent();
    content.busy = m_busy;
    // The same side the spinner was built with, so the place the face reserves fits it.
    content.spinnerSide = kPdfSpinner;
    return content;
}

void ExportPdfButton::resizeEvent(QResizeEvent* event) {
    Button::resizeEvent(event);
    // The spinner is in no layout, so its place has to be worked out again for each new size.
    placeSpinner();
}

void ExportPdfButton::placeSpinner() {
    m_spinner->setGeometry(face().spinnerRect(size()));
}

void ExportPdfButton::paintButton(QPainter& p, const Look& look) {
    face().paint(p, QRectF(rect()), look.enabled, look.hover, look.press);
    // An action that never reports progress shows the spinner alone, without an empty track.
    if (m_busy && m_progress > 0) {
        // The bar runs along the foot inside the rounded box, from the start
        // edge (the right one in Arabic).
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const qreal inset = dp(st::ghostButtonCompact.radius) / 2;
        // With a button 120 wide and an inset of 4, the box is 119 and the track 111, so a share
        // of 0.5 fills 55.5. The lower bound keeps a very narrow button from getting a negative
        // width.
        const qreal track = std::max<qreal>(box.width() - 2 * inset, 0);
        const qreal bar = dp(kPdfButtonBar);
        const QRectF full(box.left() + inset, box.bottom() - bar - dp(2), track, bar);
        p.setPen(Qt::NoPen);
        p.setBrush(T::line);
        p.drawRoundedRect(full, bar / 2, bar / 2);
        const qreal filled = track * m_progress;
        const QRectF done = PaintDirection(this).atStart(full, filled);
        p.setBrush(T::brand);
        p.drawRoundedRect(done, bar / 2, bar / 2);
    }
}

}  // namespace velora
