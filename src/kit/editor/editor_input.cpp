/*
 * Wraps a frameless line edit in a painted box and rewrites what is typed. The event filter notes
 * the text and caret before a key, input method or drop event reaches the edit; textEdited then
 * runs format(), which compares that state with the new one and writes the result back. Focus,
 * read-only and invalid states choose the colours in fill() and border(), which paintEvent()
 * reads. Text set from code does not pass through format().
 */
#include "kit/editor/editor_input.h"

#include "domain/common/text_input_formatters.h"
#include "kit/controls/field_box.h"
#include "kit/editor/editor_palette.h"
#include "kit/style/kit_styles.h"
#include "kit/text/text_block.h"
#include "kit/theme/colour_roles.h"
#include "kit/theme/display_scale.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>

namespace velora {

namespace {

// Room around the box on every side. It is part of the layout margins and the fixed height, while
// paintEvent() insets the box by the field style's own value; the two must agree for the padding
// of 14 to hold.
constexpr int kEvInputHalo = 4;

int evInputHeightOf(EvInputKind kind) {
    // The box alone; the constructor adds the halo twice, so a price input is 60 + 8 = 68 high and
    // the others 46 + 8 = 54, before scaling.
    return kind == EvInputKind::price ? 60 : 46;
}

TextStyle styleOf(const EvInputOptions& o) {
    switch (o.kind) {
        case EvInputKind::plain:
            return o.mono ? ev::figures(ev::ink, 15, 400) : ev::text(ev::ink, 15);
        case EvInputKind::suffixed:
            // Read-only changes the text colour for this kind alone. The font does not depend on
            // it, so setReadOnly() renews only the palette.
            return ev::figures(o.readOnly ? ev::muted : ev::ink, 15, 700);
        case EvInputKind::price:
            return ev::figures(ev::ink, 26, 800);
    }
    return ev::text(ev::ink, 15);
}

// Only ASCII digits stay; the caret keeps its place among them.
TextEditValue digitsOnly(const TextEditValue& value) {
    QString out;
    int caret = 0;
    for (int i = 0; i < value.text.size(); ++i) {
        const QChar c = value.text.at(i);
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            out += c;
            // Counts the kept digits in front of the caret. For "1,2345" with the caret at 4,
            // after the 3, the result is "12345" with the caret at 3.
            if (i < value.selectionEnd)
                ++caret;
        }
    }
    return TextEditValue::collapsed(out, caret);
}

}  // namespace

EvInput::EvInput(EvInputOptions options, QWidget* parent)
    : QWidget(parent), m_options(std::move(options)) {
    setObjectName(QStringLiteral("evInput"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(dpi(kEvInputHalo + 14), dpi(kEvInputHalo), dpi(kEvInputHalo + 14),
                               dpi(kEvInputHalo));
    layout->setSpacing(dpi(8));
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("evInputEdit"));
    m_edit->setFrame(false);
    // The edit must stay see-through, or it would cover the box that paintEvent() draws behind it.
    m_edit->setStyleSheet(
        QStringLiteral("QLineEdit { background: transparent; border: none; padding: 0; margin: 0; "
                       "selection-background-color: %1; }")
            .arg(cssColour(Roles::editorSelection)));
    const TextStyle style = styleOf(m_options);
    m_edit->setFont(style.font());
    QPalette palette = m_edit->palette();
    palette.setColor(QPalette::Text, style.color);
    palette.setColor(QPalette::PlaceholderText, ev::placeholder);
    m_edit->setPalette(palette);
    m_edit->setPlaceholderText(m_options.placeholder);
    // Suffixed and price inputs run left to right whatever `ltr` says; right alignment still holds
    // their text at the right edge.
    const bool leftToRight = m_options.kind != EvInputKind::plain || m_options.ltr;
    if (leftToRight) {
        m_edit->setLayoutDirection(Qt::LeftToRight);
        m_edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    const bool numeric =
        m_options.digits || m_options.money || m_options.kind != EvInputKind::plain;
    // Only a hint to an on-screen keyboard. Other characters are dropped in format(), and that
    // depends on `digits` and `money`, not on the kind.
    m_edit->setInputMethodHints(numeric ? Qt::ImhDigitsOnly : Qt::ImhNone);
    m_edit->setReadOnly(m_options.readOnly);
    m_edit->setFocusPolicy(m_options.readOnly ? Qt::NoFocus : Qt::StrongFocus);
    m_edit->installEventFilter(this);
    layout->addWidget(m_edit, 1);
    if (!m_options.suffix.isEmpty())
        setSuffix(m_options.suffix);
    setFixedHeight(dpi(evInputHeightOf(m_options.kind) + 2 * kEvInputHalo));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // textEdited is sent for the user's edits but not for setText(), so writing the result back in
    // format() does not start another round.
    connect(m_edit, &QLineEdit::textEdited, this, [this] { format(); });
    connect(qApp, &QApplication::focusChanged, this, [this] { update(); });
}

EvInput::~EvInput() {
    // The connection would otherwise last until ~QObject. If the edit lost focus while ~QWidget
    // takes the children apart, the lambda would still run on an object that is no longer an
    // EvInput.
    disconnect(qApp, nullptr, this, nullptr);
}

void EvInput::setText(const QString& text) {
    // QLineEdit::setText() moves the caret to the end and clears the undo history, so equal text
    // is left alone.
    if (m_edit->text() != text)
        m_edit->setText(text);
}

void EvInput::setInvalid(bool invalid) {
    if (m_invalid == invalid)
        return;
    m_invalid = invalid;
    update();
}

void EvInput::setReadOnly(bool readOnly) {
    if (m_options.readOnly == readOnly)
        return;
    m_options.readOnly = readOnly;
    m_edit->setReadOnly(readOnly);
    m_edit->setFocusPolicy(readOnly ? Qt::NoFocus : Qt::StrongFocus);
    // The NoFocus policy only stops focus from arriving by Tab or click; focus already held has to
    // be given up here.
    if (readOnly && m_edit->hasFocus())
        m_edit->clearFocus();
    QPalette palette = m_edit->palette();
    palette.setColor(QPalette::Text, styleOf(m_options).color);
    m_edit->setPalette(palette);
    update();
}

void EvInput::setPlaceholder(const QString& text) {
    m_edit->setPlaceholderText(text);
}

void EvInput::setSuffix(const QString& text) {
    // The block is made on the first call, so an input without a suffix has none. It joins the
    // layout after the edit and therefore sits at the row's end.
    if (!m_suffix) {
        m_suffix = new TextBlock(
            text, ev::text(ev::muted, m_options.kind == EvInputKind::price ? 14 : 12.5, 700), this);
        m_suffix->setObjectName(QStringLiteral("evInputSuffix"));
        m_suffix->setSingleLine(true);
        m_suffix->setAttribute(Qt::WA_TransparentForMouseEvents);
        static_cast<QHBoxLayout*>(layout())->addWidget(m_suffix);
    }
    m_suffix->setText(text);
    // An empty suffix is hidden, so the layout keeps no spacing for it.
    m_suffix->setVisible(!text.isEmpty());
}

bool EvInput::isFocused() const {
    // A read-only edit can still be given focus from code, and then the box must not look active.
    return m_edit->hasFocus() && !m_options.readOnly;
}

QColor EvInput::fill() const {
    if (m_options.readOnly)
        return ev::hairline;
    return isFocused() ? ev::white : ev::surface;
}

QColor EvInput::border() const {
    const bool focused = isFocused();
    // The order differs by kind when an input is both focused and invalid: a price shows the
    // primary colour until focus leaves, the others show the error colour at once.
    if (m_options.kind == EvInputKind::price)
        return focused ? ev::primary : (m_invalid ? ev::error : ev::line);
    return m_invalid ? ev::error : (focused ? ev::primary : ev::line);
}

void EvInput::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const FieldStyle& style =
        m_options.kind == EvInputKind::price ? st::priceFieldHalo : st::textFieldHalo;
    const qreal halo = dp(style.inset);
    const QRectF box = QRectF(rect()).adjusted(halo, halo, -halo, -halo);
    paintFieldBox(p, box, style,
                  {fill(), border(), isFocused() ? 1.0 : 0.0, dp(style.borderWidth)});
}

bool EvInput::eventFilter(QObject* watched, QEvent* event) {
    // Only the edit's events are handled here; those that do not return true go on to it as usual.
    if (watched != m_edit)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::FocusIn:
        case QEvent::FocusOut:
            update();
            break;
        case QEvent::KeyPress: {
            // Enter belongs to the input: it moves on to the next field and
            // never reaches the form's default button.
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                // Copied before focus moves, because handlers that run on the focus change may
                // alter the text. The callback gets the value as it was when Enter was pressed,
                // and runs after the move.
                const QString text = m_edit->text();
                focusNextChild();
                if (m_options.onSubmitted)
                    m_options.onSubmitted(text);
                return true;
            }
            // The filter runs before the edit handles the key, so this is still the state in front
            // of the change.
            m_last = m_edit->text();
            m_lastCaret = m_edit->cursorPosition();
            break;
        }
        case QEvent::InputMethod:
        case QEvent::Drop:
            // The value the coming edit is made on.
            m_last = m_edit->text();
            m_lastCaret = m_edit->cursorPosition();
            break;
        default:
            break;
    }
    return QWidget::eventFilter(watched, event);
}

void EvInput::format() {
    // Writing the text back emits textChanged; if a listener leads back here, the call returns at
    // once.
    if (m_formatting)
        return;
    const TextEditValue before = TextEditValue::collapsed(m_last, m_lastCaret);
    // This step must come first: digitsOnly() keeps only ASCII digits, so an Arabic-Indic 5 typed
    // after "12" would be lost instead of giving "125".
    TextEditValue value = WesternDigits::format(
        before, TextEditValue::collapsed(m_edit->text(), m_edit->cursorPosition()));
    if (m_options.digits || m_options.money)
        value = digitsOnly(value);
    // Grouping comes last and works on bare digits, since digitsOnly() has just removed the
    // separators of the previous round.
    if (m_options.money)
        value = GroupThousands::format(before, value);
    m_formatting = true;
    // Skipped when nothing changed, which keeps the edit's undo history for plain typing.
    if (value.text != m_edit->text())
        m_edit->setText(value.text);
    // setText() leaves the caret at the end, so it is put back where the formatters placed it,
    // held between 0 and the text's length.
    m_edit->setCursorPosition(std::clamp(value.selectionEnd, 0, int(value.text.size())));
    m_formatting = false;
    // The formatted value becomes the starting point for the next edit, even one that comes
    // without an event the filter records.
    m_last = value.text;
    m_lastCaret = m_edit->cursorPosition();
}

}  // namespace velora
