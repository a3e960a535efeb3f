/*
 * Builds a labelled text field whose box can change its height smoothly. The edit applies the
 * field's rules first, and only the settled text reaches the placeholder and textChanged. m_height
 * animates the unscaled box height; its handler and applyScale turn that value into the box's real
 * size. FieldBox watches the edit and supplies the colours, the error state and the focus state
 * that the getters pass on.
 */
#include "kit/auth/auth_field.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "kit/auth/auth_line_edit.h"
#include "kit/controls/field_box.h"
#include "kit/icon/ic.h"
#include "kit/layout/scale_hook.h"
#include "kit/style/kit_styles.h"
#include "kit/text/shaped_text.h"
#include "kit/text/text_block.h"
#include "kit/theme/app_text.h"
#include "kit/theme/display_scale.h"
#include "kit/theme/tokens.h"

namespace velora {

namespace {
constexpr qreal kAuthFieldHalo = AuthField::kHaloInset;

TextStyle inputStyle(bool ltr) {
    return (ltr ? AppText::mono(15) : AppText::sans(15)).withWeight(700).withColor(T::ink);
}

// Starts from the value shown at this moment, so a change in the middle of a run goes on without a
// jump. Halfway from 60 to 40, a new target of 60 starts at about 50. With no current value yet it
// starts at the end, and nothing moves.
void retarget(QVariantAnimation& animation, const QVariant& end) {
    const QVariant from = animation.currentValue();
    animation.stop();
    animation.setStartValue(from.isValid() ? from : end);
    animation.setEndValue(end);
    animation.start();
}
}  // namespace

AuthField::AuthField(Options options, QWidget* parent)
    : QWidget(parent), m_options(std::move(options)), m_height(this) {
    setObjectName(QStringLiteral("authField"));
    m_height.setDuration(150);
    connect(&m_height, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        // The halo is drawn inside m_box, so its room is added above and below: a height of 40
        // with a halo of 3 makes 46 before scaling.
        m_box->setFixedHeight(dpi(v.toReal() + 2 * kAuthFieldHalo));
    });

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* labelRow = new QHBoxLayout;
    labelRow->setSpacing(0);
    m_label = new TextBlock(m_options.label,
                            AppText::sans(11.5).withWeight(700).withColor(T::muted), this);
    m_label->setObjectName(QStringLiteral("authFieldLabel"));
    m_label->setSingleLine(true);
    m_label->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    labelRow->addWidget(m_label);
    if (m_options.optional) {
        auto* optional =
            new TextBlock(QStringLiteral(" (اختياري)"),
                          AppText::sans(11).withColor(T::withAlpha(T::muted, 0xA6)), this);
        optional->setObjectName(QStringLiteral("authFieldOptional"));
        optional->setSingleLine(true);
        optional->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
        labelRow->addWidget(optional);
    }
    labelRow->addStretch(1);
    column->addLayout(labelRow);

    // The halo lies in the box's margin, outside the border.
    m_box = new FieldBox(st::textFieldLarge, QStringLiteral("authFieldBox"), this);
    column->addWidget(m_box);
    auto* row = new QHBoxLayout(m_box);

    if (m_options.icon) {
        auto* icon = new Ic(*m_options.icon, 17, T::muted, m_box);
        icon->setObjectName(QStringLiteral("authFieldIcon"));
        row->addWidget(icon);
    }
    auto* area = new QWidget(m_box);
    auto* stack = new QGridLayout(area);
    stack->setContentsMargins(0, 0, 0, 0);
    m_edit = new AuthLineEdit(m_options.rules, area);
    m_edit->setObjectName(QStringLiteral("authFieldEdit"));
    m_edit->setFrame(false);
    m_edit->setKeepsBaseline(true);
    if (m_options.ltr) {
        m_edit->setLayoutDirection(Qt::LeftToRight);
    }
    align();
    Qt::InputMethodHints hints = m_options.keyboard;
    if (m_options.hidden) {
        m_edit->setEchoMode(QLineEdit::Password);
        // Tells the input method not to store, predict or capitalise what is typed into a hidden
        // field.
        hints |= Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase;
    }
    m_edit->setInputMethodHints(hints);
    if (m_options.focusOnOpen) {
        // Only marks the edit; the focus is not taken here.
        m_edit->setProperty("velora_autofocus", true);
    }
    if (m_options.onEnter) {
        m_edit->setTakesEnter(true);
        connect(m_edit, &QLineEdit::returnPressed, this, [this] { m_options.onEnter(); });
    }
    if (!m_options.placeholder.isEmpty()) {
        m_placeholder =
            new TextBlock(m_options.placeholder,
                          inputStyle(m_options.ltr).withWeight(400).withColor(T::muted), area);
        m_placeholder->setObjectName(QStringLiteral("authFieldPlaceholder"));
        m_placeholder->setSingleLine(true);
        m_placeholder->setLtr(m_options.ltr);
        // The placeholder is created after the edit and lies over it in the same grid cell, so
        // clicks have to pass through it to reach the edit.
        m_placeholder->setAttribute(Qt::WA_TransparentForMouseEvents);
        stack->addWidget(m_placeholder, 0, 0);
    }
    stack->addWidget(m_edit, 0, 0);
    row->addWidget(area, 1);
    m_trailing = nullptr;

    // The screen hears the text once the field's rules have had their say.
    connect(m_edit, &FormattedLineEdit::settledTextChanged, this, [this](const QString& t) {
        if (m_placeholder) {
            m_placeholder->setVisible(t.isEmpty());
        }
        emit textChanged(t);
    });
    // The box follows the focus of the edit, and the proxy below sends focus given to the field on
    // to it.
    m_box->watch(m_edit);
    setFocusProxy(m_edit);

    // Set only now that m_box exists, because a new value can run the handler above. Start and end
    // are equal, so nothing moves, but currentValue() is ready for applyScale.
    m_height.setStartValue(boxHeight());
    m_height.setEndValue(boxHeight());

    onDisplayScale(this, [this, row, column] {
        column->setSpacing(dpi(6));
        m_label->setContentsMargins(dpi(kAuthFieldHalo + 2), 0, dpi(kAuthFieldHalo + 2), 0);
        // The layout's margins count from the edge of m_box, which lies outside the border by the
        // halo. Each side therefore adds the halo first, and 13 and 10 are the distances from the
        // border itself.
        row->setContentsMargins(
            dpMargins(kAuthFieldHalo + 13, kAuthFieldHalo, kAuthFieldHalo + 10, kAuthFieldHalo));
        row->setSpacing(dpi(9));
        applyScale();
    });
}

// Sets again what depends on the display scale: the font, the smallest line height and the box
// height. The letter spacing is absolute, so it needs scaling of its own.
void AuthField::applyScale() {
    QFont font = inputStyle(m_options.ltr).font();
    if (m_options.letterSpacing) {
        font.setLetterSpacing(QFont::AbsoluteSpacing, dp(*m_options.letterSpacing));
    }
    m_edit->setFont(font);
    const int line = static_cast<int>(ShapedText::centredLineBox(inputStyle(m_options.ltr)));
    m_edit->setStyleSheet(
        QStringLiteral("#authFieldEdit { background: transparent; border: none; padding: 0;"
                       " margin: 0; color: %1; selection-background-color: %2;"
                       " selection-color: %1; min-height: %3px;"
                       " lineedit-password-character: 8226; }")
            .arg(T::ink.name(), T::brandSoft.name(), QString::number(line)));
    // Uses the animated value and not boxHeight(), so a change of scale during a run does not jump
    // to the final height.
    m_box->setFixedHeight(dpi(m_height.currentValue().toReal() + 2 * kAuthFieldHalo));
}

// An ltr field stays on the left in any layout; another one follows the layout's direction.
// AlignAbsolute is needed because Qt would otherwise swap left and right in a right-to-left
// widget.
void AuthField::align() {
    const bool ltr = m_options.ltr || layoutDirection() == Qt::LeftToRight;
    m_edit->setAlignment((ltr ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignAbsolute |
                         Qt::AlignVCenter);
}

bool AuthField::event(QEvent* event) {
    // The alignment is absolute and does not turn with the layout, so it has to be worked out
    // again here.
    if (event->type() == QEvent::LayoutDirectionChange && m_edit) {
        align();
    }
    return QWidget::event(event);
}

QString AuthField::text() const {
    return m_edit->text();
}

void AuthField::setText(const QString& text) {
    m_edit->setText(text);
}

void AuthField::setError(bool error) {
    if (m_box->isError() != error) {
        m_box->setError(error);
    }
}

void AuthField::setHidden(bool hidden) {
    // The text stays as it is; only the way it is shown changes.
    m_options.hidden = hidden;
    m_edit->setEchoMode(hidden ? QLineEdit::Password : QLineEdit::Normal);
}

// The field takes over `part`, which must not be the widget already in place, since that one is
// deleted. Null just removes the old part.
void AuthField::setTrailing(QWidget* part) {
    auto* row = static_cast<QHBoxLayout*>(m_box->layout());
    if (m_trailing) {
        // Deleted later and not at once, as the old part may be the very button whose click asked
        // for the change.
        m_trailing->deleteLater();
        m_trailing->hide();
        m_trailing = nullptr;
    }
    if (part) {
        part->setParent(m_box);
        row->addWidget(part);
        // setParent() hides a widget, so it has to be shown again.
        part->show();
        m_trailing = part;
    }
}

void AuthField::setCompact(bool compact) {
    if (m_compact != compact) {
        m_compact = compact;
        retarget(m_height, boxHeight());
    }
}

// A given height wins over the compact state; with none, the box goes back to the compact or the
// normal height.
void AuthField::setBoxHeight(std::optional<qreal> height) {
    m_options.height = height;
    retarget(m_height, boxHeight());
}

qreal AuthField::boxHeight() const {
    if (m_options.height) {
        return *m_options.height;
    }
    return m_compact ? kCompactHeight : kHeight;
}

QColor AuthField::boxFill() const {
    return m_box->fill();
}

QColor AuthField::boxBorder() const {
    return m_box->border();
}

qreal AuthField::haloOpacity() const {
    return m_box->ring();
}

bool AuthField::isError() const {
    return m_box->isError();
}

bool AuthField::isFocused() const {
    return m_box->isFocused();
}

// Jumps to the end of the animations. Moving the time to the full duration still sends the last
// value through the handler, so the box gets its final height.
void AuthField::settle() {
    if (m_height.state() == QAbstractAnimation::Running) {
        m_height.setCurrentTime(m_height.duration());
    }
    m_box->settle();
}

}  // namespace velora
