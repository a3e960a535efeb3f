/*
 * Draws one editable cell of a purchase line: a frameless text field, with an optional calendar
 * button beside it, inside a rounded box that the widget paints itself. The kind of box passed to
 * the constructor picks the formatters, font and input hints. Typing reaches the owner through the
 * `edited` signal, while text set by the owner through `setTextQuietly` does not. Tint and focus
 * together decide the colours: the tint is stored and read again at each paint, and focus
 * overrides it there.
 */
#include "features/purchasing/presentation/purchase_line_box.h"

#include "kit/input/formatted_line_edit.h"
#include "kit/picker/date_picker.h"
#include "kit/theme/app_text.h"
#include "kit/theme/colour_roles.h"
#include "kit/theme/display_scale.h"
#include "kit/theme/rounded_box.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>

namespace velora {

PurchaseLineBox::PurchaseLineBox(LineBox box, std::function<void(QRect)> onPick, QWidget* parent)
    : QWidget(parent), m_box(box) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(dpi(6), 0, dpi(6), 0);
    row->setSpacing(dpi(2));
    m_edit = new FormattedLineEdit(purchase_line_boxes::formatters(box), this);
    m_edit->setFrame(false);
    // The field must stay transparent because the fill and outline behind it come from
    // `paintEvent`. No text colour is set here, which leaves it to the palette that `setTint`
    // changes.
    m_edit->setStyleSheet(QStringLiteral(
        "QLineEdit { background: transparent; border: none; padding: 0; margin: 0; }"));
    const bool figures = box != LineBox::batch;
    const TextStyle style = box == LineBox::expiry ? AppText::mono(13)
                            : figures              ? AppText::mono(12)
                                                   : AppText::sans(12).withWeight(600);
    m_edit->setFont(style.font());
    m_edit->setAlignment(Qt::AlignCenter);
    // Every box of a line holds figures or a Latin code.
    m_edit->setLayoutDirection(Qt::LeftToRight);
    m_edit->setInputMethodHints(box == LineBox::batch ? Qt::ImhPreferUppercase
                                                      : Qt::ImhDigitsOnly | Qt::ImhPreferNumbers);
    m_edit->installEventFilter(this);
    row->addWidget(m_edit, 1);
    m_height = dpi(32);
    // An empty `onPick` means no button is made, so `m_edit` takes the full width.
    if (onPick) {
        m_pick = new PosCalendarButton(std::move(onPick), PosCalendarButton::compactStyle(), this);
        m_pick->setObjectName(QStringLiteral("purchaseLineBoxPick"));
        row->addWidget(m_pick);
    }
    connect(m_edit, &FormattedLineEdit::settledTextChanged, this, [this](const QString& text) {
        if (!m_quiet)
            emit edited(text);
    });
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QString PurchaseLineBox::text() const {
    return m_edit->text();
}

// Raises `m_quiet` around `setText` so that the constructor's handler drops the resulting signal;
// only signals sent before `setText` returns are covered. Equal text returns early, leaving the
// cursor and undo history alone.
void PurchaseLineBox::setTextQuietly(const QString& text) {
    if (m_edit->text() == text)
        return;
    m_quiet = true;
    m_edit->setText(text);
    m_quiet = false;
}

void PurchaseLineBox::setHint(const QString& hint) {
    m_edit->setPlaceholderText(hint);
}

// Accent and changed colour both text and box, whereas warning colours only the box and keeps the
// plain ink for the text.
void PurchaseLineBox::setTint(Tint tint) {
    if (m_tint == tint)
        return;
    m_tint = tint;
    QPalette palette = m_edit->palette();
    palette.setColor(QPalette::Text, tint == Tint::accent    ? Roles::accent.strong
                                     : tint == Tint::changed ? Roles::warn.strong
                                                             : Roles::ink.base);
    m_edit->setPalette(palette);
    update();
}

// Takes an unscaled height; `dpi` is applied here, so a caller must not scale it first.
void PurchaseLineBox::setBoxHeight(int height) {
    m_height = dpi(height);
    setFixedHeight(m_height);
    updateGeometry();
}

QSize PurchaseLineBox::sizeHint() const {
    return {dpi(60), m_height};
}

QSize PurchaseLineBox::minimumSizeHint() const {
    return {dpi(24), m_height};
}

// The focus ring is painted by this widget, not by the field, so a focus change in the field has
// to trigger a repaint here. The event is only observed and still reaches the field.
bool PurchaseLineBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_edit &&
        (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        update();
    return QWidget::eventFilter(watched, event);
}

void PurchaseLineBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = Roles::surface.soft;
    QColor line = Roles::surface.strong;
    switch (m_tint) {
        case Tint::changed:
            fill = Roles::warn.soft;
            line = Roles::warn.base;
            break;
        case Tint::accent:
            fill = Roles::accent.soft;
            line = Roles::accentMint;
            break;
        case Tint::warning:
            fill = Roles::warn.soft;
            line = Roles::warn.base;
            break;
        case Tint::plain:
            break;
    }
    // Comes after the switch so that focus wins over whichever tint is set.
    if (m_edit->hasFocus()) {
        fill = Roles::surface.base;
        line = Roles::accent.base;
    }
    // The half-pixel inset centres a one-pixel outline on whole pixels inside the widget: a 60 by
    // 32 box is drawn from 0.5 to 59.5 across and 0.5 to 31.5 down.
    paintRoundedBox(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), dp(8), fill, line);
}

}  // namespace velora
