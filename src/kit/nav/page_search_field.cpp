/*
 * Builds a search input out of a bare QLineEdit placed inside the box FieldBox paints. Each text
 * change passes through one textChanged handler, which first turns the digits Western, then stores
 * the text, sets the input's reading direction and calls the owner. Two places must agree on
 * geometry: place() leaves a strip free at the start edge, and paintEvent() draws the icon into
 * it. The event filter handles double clicks and Escape before the input sees them.
 */
#include "kit/nav/page_search_field.h"
#include "kit/layout/paint_direction.h"
#include "kit/theme/colour_roles.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>

#include <cmath>

#include "domain/common/text_input_formatters.h"
#include "kit/controls/field_box.h"
#include "kit/icon/ic.h"
#include "kit/page/layout_watch_p.h"
#include "kit/page/page_icon_button.h"
#include "kit/page/page_paint_p.h"
#include "kit/style/kit_styles.h"

namespace velora {

namespace {

// The same style object the constructor gives FieldBox, so the parts placed here line up with the
// box painted there.
const FieldStyle& kSearchField = st::searchField;

}  // namespace

PageSearchField::PageSearchField(std::function<void(const QString&)> onChanged, qreal width,
                                 PageIconButton* trailing, QWidget* parent)
    : FieldBox(st::searchField, QStringLiteral("pageSearchField"), parent),
      m_onChanged(std::move(onChanged)),
      m_width(width),
      m_trailing(trailing) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("pageSearchEdit"));
    m_edit->setFrame(false);
    // The box is painted here; the input itself is bare.
    m_edit->setStyleSheet(
        QStringLiteral("QLineEdit { background: transparent; border: none; padding: 0; margin: 0;"
                       " color: %1; selection-background-color: %2; selection-color: %1; }")
            .arg(cssColour(Roles::ink.base), cssColour(Roles::accent.soft)));
    m_edit->setFont(AppText::sans(14).font());
    watch(m_edit);
    if (m_trailing) {
        m_trailing->setParent(this);
    }
    connect(m_edit, &QLineEdit::textChanged, this, [this](const QString& text) {
        // Arabic-Indic digits are kept as Western digits, whichever way they
        // came in (keys, input method, paste); each digit stays one character.
        const int caret = m_edit->cursorPosition();
        const TextEditValue after = WesternDigits::format(
            TextEditValue::collapsed(m_lastText, caret), TextEditValue::collapsed(text, caret));
        // setText() emits textChanged again before it returns. That inner run finds nothing left
        // to convert, so it stores and reports the text; this outer run must then return, or the
        // owner would hear the unconverted text too.
        if (after.text != text) {
            m_edit->setText(after.text);  // reports the converted text itself
            // setText() moves the caret to the end. A digit typed at position 1 had left the caret
            // at 2, and since the conversion keeps the length, 2 is still the right place.
            m_edit->setCursorPosition(caret);
            return;
        }
        m_lastText = text;
        refreshDirection();
        if (m_onChanged) {
            // The copy keeps the callable alive if the owner's code destroys this field during the
            // call; nothing after it touches a member.
            auto onChanged = m_onChanged;
            onChanged(text);
        }
    });
    // sizeHint() differs between phone and wide layouts, so parents have to ask again.
    m_watch = new LayoutWatch(this, [this](const PosLayout&) { updateGeometry(); });
    refreshDirection();
}

// Walks the text until a character settles the direction; spaces and punctuation are passed over.
// A dash before an Arabic word gives right to left, "12" before the same word gives left to right,
// and "--" alone gives the fallback.
Qt::LayoutDirection PageSearchField::directionFor(const QString& text,
                                                  Qt::LayoutDirection fallback) {
    for (const QChar c : text) {
        switch (c.direction()) {
            case QChar::DirR:
            case QChar::DirAL:
                return Qt::RightToLeft;
            case QChar::DirL:
            case QChar::DirEN:
            case QChar::DirAN:
                return Qt::LeftToRight;
            default:
                break;
        }
    }
    return fallback;
}

void PageSearchField::refreshDirection() {
    const Qt::LayoutDirection d = directionFor(m_edit->text(), layoutDirection());
    if (m_edit->layoutDirection() != d) {
        m_edit->setLayoutDirection(d);
    }
    // Absolute: an empty line edit takes the input method's direction, not
    // its own, and would put the caret and hint at the left.
    m_edit->setAlignment(Qt::AlignVCenter | Qt::AlignAbsolute |
                         (d == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft));
}

QSize PageSearchField::sizeHint() const {
    // The phone hint ignores m_width. The ring is added on both sides because place() and
    // paintEvent() take it off again to find the box.
    const qreal w = m_watch->layout().isPhone() ? dp(200) : dp(m_width);
    return {static_cast<int>(std::ceil(w + 2 * dp(kSearchField.ring))),
            static_cast<int>(std::ceil(dp(kSearchField.height) + 2 * dp(kSearchField.ring)))};
}

QSize PageSearchField::minimumSizeHint() const {
    return {dpi(120), sizeHint().height()};
}

void PageSearchField::resizeEvent(QResizeEvent*) {
    place();
}

void PageSearchField::place() {
    const QRectF box = QRectF(rect()).adjusted(dp(kSearchField.ring), dp(kSearchField.ring),
                                               -dp(kSearchField.ring), -dp(kSearchField.ring));
    QRectF inner = box.adjusted(dp(kSearchField.padH), 0, -dp(kSearchField.padH), 0);
    const PaintDirection dir(this);
    // The icon at the start, then the input, then the trailing button.
    const qreal lead = dp(kSearchField.iconSide) + dp(kSearchField.gap);
    inner = dir.afterStart(inner, lead);
    // m_trailing is a QPointer, so once the button is deleted the input takes its room at the next
    // placing.
    if (m_trailing) {
        const QSize s = m_trailing->sizeHint();
        const qreal x = dir.atEnd(inner, s.width()).left();
        m_trailing->setGeometry(static_cast<int>(x),
                                static_cast<int>(inner.center().y() - s.height() / 2.0), s.width(),
                                s.height());
        const qreal t = s.width() + dp(kSearchField.gap);
        inner = dir.beforeEnd(inner, t);
    }
    m_edit->setGeometry(inner.toAlignedRect().adjusted(0, 1, 0, -1));
}

bool PageSearchField::event(QEvent* event) {
    // m_edit is null until the constructor makes it, and refreshDirection() reads it.
    if (event->type() == QEvent::LayoutDirectionChange && m_edit) {
        // The page's direction came after the field was made (or changed):
        // an empty input and the parts follow it.
        refreshDirection();
        place();
    }
    return FieldBox::event(event);
}

bool PageSearchField::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_edit) {
        switch (event->type()) {
            case QEvent::MouseButtonDblClick:
                // The whole text, not one word.
                m_edit->selectAll();
                return true;
            case QEvent::KeyPress:
                // Escape empties the search; an empty field lets it go on.
                if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
                    !m_edit->text().isEmpty()) {
                    // clear() emits textChanged, so the owner hears of the empty text through the
                    // usual handler.
                    m_edit->clear();
                    return true;
                }
                break;
            default:
                break;
        }
    }
    return FieldBox::eventFilter(watched, event);
}

void PageSearchField::paintEvent(QPaintEvent* event) {
    FieldBox::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(dp(kSearchField.ring), dp(kSearchField.ring),
                                               -dp(kSearchField.ring), -dp(kSearchField.ring));
    const qreal side = dp(kSearchField.iconSide);
    // Starts padH in and is iconSide wide, the strip place() keeps clear before the input.
    const qreal x = PaintDirection(this).from(box, dp(kSearchField.padH)).take(side, 0).left();
    Ic::paint(painter, QRectF(x, box.center().y() - side / 2, side, side), PosIcon::search,
              T::muted);
}

}  // namespace velora
