/*
 * Builds and runs the PIN keypad. Taps and keyboard events meet in press() and backspace(), which
 * change the digit string and pass its length to the dots; a full string goes to the callback. The
 * visible parts sit in an inner widget that place() positions by hand, because the shake moves it
 * sideways. sizeKeys() fits the keys to the width and runs again on a resize, a show, a new scale
 * or a new key height. setMessage() ties the text, the dots' colour, the clearing and the shake
 * together.
 */
#include "features/signin/presentation/pin_pad.h"
#include "kit/layout/paint_direction.h"
#include "kit/theme/colour_roles.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "kit/auth/selection_click.h"
#include "kit/controls/hover_button.h"
#include "kit/icon/ic.h"
#include "kit/layout/scale_hook.h"
#include "kit/text/shaped_text.h"
#include "kit/text/text_block.h"
#include "kit/theme/app_text.h"
#include "kit/theme/display_scale.h"

namespace velora {

namespace {
constexpr qreal kKeyWidth = 80;
constexpr qreal kKeyGap = 12;
// A narrow column (a phone at 125 %) takes keys down to this width.
constexpr qreal kLeastKeyWidth = 52;
constexpr qreal kDot = 15;
constexpr qreal kDotGap = 16;
constexpr int kDelete = -1;
constexpr qreal kShakeRoom = 12;
}  // namespace

// The row of dots: filled from the first for each digit typed, brand blue,
// orange while a message shows; an empty dot is clear with a line border.
// Each change takes 150 ms.
class PinPad::Dots : public QWidget {
public:
    explicit Dots(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("pinPadDots"));
        for (int i = 0; i < kLength; ++i) {
            auto* a = new QVariantAnimation(this);
            a->setDuration(150);
            // Both ends at 0 give currentValue() a number to paint with before the first run.
            a->setStartValue(0.0);
            a->setEndValue(0.0);
            connect(a, &QVariantAnimation::valueChanged, this, [this] { update(); });
            m_fill.append(a);
        }
        m_tone.setDuration(150);
        m_tone.setStartValue(0.0);
        m_tone.setEndValue(0.0);
        connect(&m_tone, &QVariantAnimation::valueChanged, this, [this] { update(); });
        onDisplayScale(this, [this] { setFixedSize(sizeHint()); });
    }
    // May be called as often as wanted: go() leaves an animation alone when its goal has not
    // changed.
    void set(int filled, bool message) {
        for (int i = 0; i < kLength; ++i) {
            go(*m_fill[i], i < filled ? 1.0 : 0.0);
        }
        go(m_tone, message ? 1.0 : 0.0);
    }
    QSize sizeHint() const override {
        // Four dots of 15, three gaps of 16 and 4 spare make 112 by 19 logical pixels; the spare
        // is the margin of 2 that paintEvent leaves at each side.
        return {dpi(kLength * kDot + (kLength - 1) * kDotGap + 4), dpi(kDot + 4)};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor on = T::mix(T::brand, T::orange, m_tone.currentValue().toReal());
        const QColor border = T::mix(T::line, T::orange, m_tone.currentValue().toReal());
        // Dots fill from the start of the reading direction.
        const PaintDirection dir(this);
        // The frame the dots are mirrored in, from the first dot's left edge to the last one's
        // right edge, so that mirrored dots land on the same four places.
        const QRectF row(dp(2), dp(2), (kLength - 1) * dp(kDot + kDotGap) + dp(kDot), dp(kDot));
        for (int i = 0; i < kLength; ++i) {
            const QRectF r = dir.mirrored(
                QRectF(dp(2) + i * dp(kDot + kDotGap), dp(2), dp(kDot), dp(kDot)), row);
            const qreal f = m_fill[i]->currentValue().toReal();
            painter.setPen(QPen(T::mix(border, on, f), dp(1.5)));
            // The fill fades in through its alpha: 0 leaves the dot clear, halfway gives 128, and
            // 1 covers it fully, while the outline moves from the border colour to the same tone.
            painter.setBrush(T::withAlpha(on, qRound(255 * f)));
            painter.drawEllipse(r.adjusted(0.75, 0.75, -0.75, -0.75));
        }
    }

private:
    static void go(QVariantAnimation& a, qreal end) {
        if (a.endValue().toReal() == end) {
            return;
        }
        // Taken before the ends are changed, since setting them recomputes the current value.
        // Starting from it lets a dot that is still filling turn back without a jump.
        const QVariant from = a.currentValue();
        a.stop();
        a.setStartValue(from);
        a.setEndValue(end);
        a.start();
    }
    QList<QVariantAnimation*> m_fill;
    QVariantAnimation m_tone;
};

// A sawtooth that fades out: 18 * s modulo 2 makes nine ramps, and 1 - s shrinks them towards the
// end. At s = 0.5 the remainder is 1, so the offset is 0.5 * (10 - 5) = 2.5. Outside the open
// range 0 to 1 the pad stands still.
qreal PinPad::shakeOffset(qreal s) {
    if (s <= 0 || s >= 1) {
        return 0;
    }
    return (1 - s) * (10 * std::fmod(18 * s, 2.0) - 5);
}

PinPad::PinPad(std::function<void(const QString&)> onComplete, QWidget* parent)
    : QWidget(parent), m_onComplete(std::move(onComplete)), m_shake(this) {
    setObjectName(QStringLiteral("pinPad"));
    m_shake.setObjectName(QStringLiteral("pinPadShake"));
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    // Never fed by the scanner's key wedge, never suggested by an input method.
    setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhDigitsOnly |
                        Qt::ImhNoPredictiveText);

    // Not put in a layout of the pad, since a layout would set its position back to the centre
    // during a shake.
    m_inner = new QWidget(this);
    m_inner->setObjectName(QStringLiteral("pinPadInner"));
    auto* column = new QVBoxLayout(m_inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_dots = new Dots(m_inner);
    column->addWidget(m_dots, 0, Qt::AlignHCenter);
    m_topGap = new QWidget(m_inner);
    column->addWidget(m_topGap);
    m_messageText =
        new TextBlock(QString(), AppText::sans(12.5).withWeight(700).withColor(T::orange), m_inner);
    m_messageText->setObjectName(QStringLiteral("pinPadMessage"));
    m_messageText->setAlign(TextBlock::Align::center);
    m_messageText->hide();
    column->addWidget(m_messageText);
    m_messageGap = new QWidget(m_inner);
    m_messageGap->hide();
    column->addWidget(m_messageGap);

    auto* keys = new QWidget(m_inner);
    m_keysBox = keys;
    keys->setObjectName(QStringLiteral("pinPadKeys"));
    auto* grid = new QGridLayout(keys);
    grid->setContentsMargins(0, 0, 0, 0);
    // -2 leaves the cell before the 0 empty. The index still counts it, so 0 lands in row 3,
    // column 1 (10 / 3 and 10 % 3).
    const int order[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, -2, 0, kDelete};
    for (int i = 0; i < 12; ++i) {
        const int value = order[i];
        if (value == -2) {
            continue;
        }
        auto* key = new HoverButton(keys);
        key->setObjectName(value == kDelete ? QStringLiteral("pinKeyDelete")
                                            : QStringLiteral("pinKey%1").arg(value));
        // The pad keeps the focus; its keys are reached by the digit keys.
        key->setFocusPolicy(Qt::NoFocus);
        // Read back by refreshKeys() to give the key its action.
        key->setProperty("pinValue", value);
        // m_enabled is read at each painting, so a change of state needs just an update() of the
        // keys, not a new painter.
        key->setPainter([this, value](QPainter& p, const QRectF& r, const HoverButton::Look& look) {
            p.setRenderHint(QPainter::Antialiasing);
            const QRectF box = r.adjusted(0.5, 0.5, -0.5, -0.5);
            QPainterPath path;
            path.addRoundedRect(box, dp(16), dp(16));
            p.fillPath(path, T::mix(T::white, T::brandSoft, look.press));
            p.setPen(QPen(m_enabled ? T::mix(T::line, T::brand, look.hover) : T::line, 1));
            p.drawPath(path);
            const QColor ink = m_enabled ? T::ink : T::withAlpha(T::muted, 0x80);
            if (value == kDelete) {
                const qreal side = dp(22);
                Ic::paint(
                    p, QRectF(box.center().x() - side / 2, box.center().y() - side / 2, side, side),
                    PosIcon::chevR, m_enabled ? T::muted : T::withAlpha(T::muted, 0x80));
                return;
            }
            ShapedText::shape(QString::number(value),
                              AppText::mono(22).withWeight(700).withColor(ink))
                .draw(p, box, Qt::AlignCenter);
        });
        grid->addWidget(key, i / 3, i % 3);
        m_keys.append(key);
    }
    column->addWidget(keys, 0, Qt::AlignHCenter);

    m_shake.setDuration(kShakeMs);
    m_shake.setStartValue(0.0);
    m_shake.setEndValue(1.0);
    connect(&m_shake, &QVariantAnimation::valueChanged, this, [this] { place(); });
    // By now the animation no longer counts as running, so place() sets the inner widget back to
    // the centre.
    connect(&m_shake, &QVariantAnimation::finished, this, [this] { place(); });

    // The scale hook below uses m_grid, so it has to be set first.
    m_grid = grid;
    onDisplayScale(this, [this] {
        m_grid->setSpacing(dpi(kKeyGap));
        m_messageGap->setFixedHeight(dpi(14));
        // The same pair of heights, 22 without a message and 10 with one, is used in setMessage();
        // keep the two in step.
        m_topGap->setFixedHeight(dpi(m_message.isEmpty() ? 22 : 10));
        sizeKeys();
    });
    refreshKeys();
}

// Takes the shake's room and the two gaps off, then shares the rest: 240 gives (240 - 24 - 24) / 3
// = 64. From 288 up the result stays at 80, and from 204 down at 52.
qreal PinPad::keyWidthFor(qreal width) {
    const qreal room = (width - 2 * kShakeRoom - 2 * kKeyGap) / 3;
    return std::clamp(room, kLeastKeyWidth, kKeyWidth);
}

qreal PinPad::widthFor(qreal keyWidth) {
    return 3 * keyWidth + 2 * kKeyGap + 2 * kShakeRoom;
}

void PinPad::setKeyHeight(qreal height) {
    if (m_keyHeight != height) {
        m_keyHeight = height;
        sizeKeys();
    }
}

// The keys are as wide as the pad's width allows (80 at most), as high as the
// screen asks, and the message as wide as the three keys.
void PinPad::sizeKeys() {
    // Until the pad is shown its width is not yet the one a layout gives it, so the full key width
    // is assumed; showEvent() measures again. Dividing by dp(1) turns the width into logical
    // pixels.
    const qreal key = width() > 0 && isVisible() ? keyWidthFor(width() / dp(1)) : kKeyWidth;
    const QSize size = dpSize(key, m_keyHeight);
    // The first key stands for all, as they share one size. Stopping here keeps a resize that
    // changes nothing from asking the layouts for another pass.
    if (!m_keys.isEmpty() && m_keys.first()->size() == size &&
        m_messageText->width() == dpi(3 * key + 2 * kKeyGap)) {
        return;
    }
    for (HoverButton* key : m_keys) {
        key->setFixedSize(size);
    }
    m_messageText->setFixedWidth(dpi(3 * key + 2 * kKeyGap));
    // Asked now, not at the next layout pass: the screen measures at once.
    m_grid->invalidate();
    m_keysBox->updateGeometry();
    m_inner->layout()->invalidate();
    updateGeometry();
    place();
}

QSize PinPad::sizeHint() const {
    // Room at both sides for the shake.
    return {dpi(widthFor(kKeyWidth)), innerHeight()};
}

QSize PinPad::minimumSizeHint() const {
    return {dpi(widthFor(kLeastKeyWidth)), innerHeight()};
}

int PinPad::innerHeight() const {
    return m_inner->sizeHint().height();
}

void PinPad::place() {
    const QSize s = m_inner->sizeHint();
    // A stopped animation keeps its last value, so the value counts just while the shake runs.
    const qreal s01 =
        m_shake.state() == QAbstractAnimation::Running ? m_shake.currentValue().toReal() : 0;
    const int x = (width() - s.width()) / 2 + qRound(dp(shakeOffset(s01)));
    m_inner->setGeometry(x, 0, s.width(), std::max(height(), s.height()));
}

void PinPad::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    sizeKeys();
    // sizeKeys() returns early when the keys keep their size, but the new width still needs
    // centring.
    place();
}

void PinPad::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    sizeKeys();
    setFocus(Qt::OtherFocusReason);
}

void PinPad::refreshKeys() {
    for (HoverButton* key : m_keys) {
        const int value = key->property("pinValue").toInt();
        if (m_enabled) {
            key->setOnTap([this, value] { value == kDelete ? backspace() : press(value); });
        } else {
            key->setOnTap(nullptr);
        }
        key->update();
    }
}

void PinPad::setPadEnabled(bool enabled) {
    if (m_enabled != enabled) {
        m_enabled = enabled;
        refreshKeys();
    }
}

void PinPad::setMessage(const QString& message, bool quiet) {
    // Worked out before m_message is overwritten. A quiet change from one countdown second to the
    // next is not fresh, but a quiet message after none is. The same text twice does not shake
    // again unless an empty message came between.
    const bool fresh =
        !message.isEmpty() && message != m_message && !(quiet && !m_message.isEmpty());
    m_message = message;
    m_messageText->setText(message);
    m_messageText->setVisible(!message.isEmpty());
    m_messageGap->setVisible(!message.isEmpty());
    m_topGap->setFixedHeight(dpi(message.isEmpty() ? 22 : 10));
    if (fresh) {
        clear();
        // start() does nothing on a running animation, so a second message during a shake has to
        // stop it first.
        m_shake.stop();
        m_shake.start();
        ++m_shakes;
    }
    // Needed also without a fresh message: taking the message away turns the dots back to blue
    // while the digits stay.
    m_dots->set(static_cast<int>(m_digits.size()), !m_message.isEmpty());
    updateGeometry();
    place();
}

void PinPad::clear() {
    m_digits.clear();
    m_dots->set(0, !m_message.isEmpty());
}

void PinPad::press(int digit) {
    if (!m_enabled || m_digits.size() >= kLength) {
        return;
    }
    selectionClick();
    // `digit` must be 0 to 9, as it is added to the character '0'.
    m_digits.append(QChar(u'0' + digit));
    m_dots->set(static_cast<int>(m_digits.size()), !m_message.isEmpty());
    if (m_digits.size() == kLength && m_onComplete) {
        // The callback may clear the pad or take it away.
        const QString typed = m_digits;
        // Kept last, with nothing of the pad used after it.
        m_onComplete(typed);
    }
}

void PinPad::backspace() {
    if (m_enabled && !m_digits.isEmpty()) {
        m_digits.chop(1);
        m_dots->set(static_cast<int>(m_digits.size()), !m_message.isEmpty());
    }
}

void PinPad::keyPressEvent(QKeyEvent* event) {
    if (!m_enabled) {
        event->ignore();
        return;
    }
    const QString text = event->text();
    // The text is compared, not the key code, so the number row and the numeric keypad both work;
    // digits of other scripts are not taken.
    const bool digit = text.size() == 1 && text[0] >= u'0' && text[0] <= u'9';
    const bool back = event->key() == Qt::Key_Backspace;
    if (!digit && !back) {
        event->ignore();
        return;
    }
    // Accepted before the repeat test, so a held key is swallowed here and not passed on to the
    // parent.
    event->accept();
    if (event->isAutoRepeat()) {
        return;
    }
    if (digit) {
        press(text[0].unicode() - u'0');
    } else {
        backspace();
    }
}

}  // namespace velora
