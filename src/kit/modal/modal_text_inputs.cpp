// The two text inputs of dialog bodies and the field box they share.

#include <QEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QTextBlock>
#include <QTextCursor>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <optional>

#include "domain/common/text_input_formatters.h"
#include "kit/controls/field_box.h"
#include "kit/controls/hover_button.h"
#include "kit/icon/ic.h"
#include "kit/input/follow_text_direction.h"
#include "kit/input/formatted_line_edit.h"
#include "kit/input/paragraph_direction.h"
#include "kit/layout/scale_hook.h"
#include "kit/modal/modal_text_area.h"
#include "kit/modal/modal_text_field.h"
#include "kit/style/kit_styles.h"
#include "kit/text/shaped_text.h"
#include "kit/text/text_block.h"
#include "kit/theme/app_text.h"
#include "kit/theme/display_scale.h"
#include "kit/theme/tokens.h"

namespace velora {

namespace {

// The bare editor inside the field box: no frame or fill of its own, and a
// line tall enough for Arabic (the application's sheet would give inputs a
// shorter one).
QString editSheet(const QString& name, int minHeight) {
    // The rule is bound to the widget's object name, so the callers name their editor before
    // asking for the sheet. Selected text takes the same ink as the rest, and only the fill behind
    // it changes. The minimum height goes in as given, already scaled by the caller.
    return QStringLiteral(
               "#%1 { background: transparent; border: none; padding: 0; margin: 0;"
               " color: %2; selection-background-color: %3;"
               " selection-color: %2; min-height: %4px; }")
        .arg(name, T::ink.name(), T::brandSoft.name(), QString::number(minHeight));
}

}  // namespace

// The row holds the icon, the input area and the suffix. The options are moved into m_options
// first, so the body reads that member and not the emptied parameter.
ModalTextField::ModalTextField(Options options, QWidget* parent)
    : QWidget(parent), m_options(std::move(options)) {
    setObjectName(QStringLiteral("modalTextField"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* box = new FieldBox(st::textField, QStringLiteral("modalFieldBox"), this);
    m_box = box;
    outer->addWidget(box);
    auto* row = new QHBoxLayout(box);

    if (m_options.icon) {
        // An icon with a tap handler becomes a button that turns brand on hover; without one it is
        // a plain picture. Both carry the same object name.
        if (m_options.onIconTap) {
            auto* button = new HoverButton(m_options.onIconTap, box);
            button->setObjectName(QStringLiteral("modalTextFieldIcon"));
            const PosIcon icon = *m_options.icon;
            // The icon is captured by value because the painter runs long after this constructor
            // has returned.
            button->setPainter([icon](QPainter& p, const QRectF& r, const HoverButton::Look& l) {
                const qreal side = dp(15);
                const QColor c = l.hovered ? T::brand : T::muted;
                Ic::paint(p,
                          QRectF(r.center().x() - side / 2, r.center().y() - side / 2, side, side),
                          icon, c);
            });
            onDisplayScale(button, [button] { button->setFixedSize(dpSize(15, 15)); });
            row->addWidget(button);
        } else {
            auto* icon = new Ic(*m_options.icon, 15, T::muted, box);
            icon->setObjectName(QStringLiteral("modalTextFieldIcon"));
            row->addWidget(icon);
        }
    }

    auto* area = new QWidget(box);
    auto* stack = new QGridLayout(area);
    stack->setContentsMargins(0, 0, 0, 0);
    QList<TextInputFormatter> rules;
    if (m_options.grouped) {
        rules.append(GroupThousands());
    }
    // The local pointer keeps the FormattedLineEdit type, which setKeepsBaseline and setTakesEnter
    // need, while m_edit shows the owner a plain QLineEdit.
    auto* edit = new FormattedLineEdit(std::move(rules), area);
    m_edit = edit;
    m_edit->setObjectName(QStringLiteral("modalTextFieldEdit"));
    m_edit->setFrame(false);
    // Arabic stands on the line Latin and the hint stand on.
    edit->setKeepsBaseline(true);
    const bool ltr = m_options.mono || m_options.ltr;
    // The direction is set on the line edit alone, so the icon and the suffix keep their places in
    // the field's own direction.
    if (ltr) {
        m_edit->setLayoutDirection(Qt::LeftToRight);
    }
    align();
    // textChanged also fires for text the owner sets, where textEdited would not, so a value
    // filled in by code is aligned like a typed one.
    connect(m_edit, &QLineEdit::textChanged, this, [this] { align(); });
    m_edit->setInputMethodHints(m_options.keyboardType);
    if (m_options.obscure) {
        m_edit->setEchoMode(QLineEdit::Password);
    }
    if (m_options.autofocus) {
        // This only marks the line edit with a property; the focus is not taken here.
        m_edit->setProperty("velora_autofocus", true);
    }
    // Enter is taken only when there is a handler to run. The text is read at the moment of the
    // press.
    if (m_options.onSubmitted) {
        edit->setTakesEnter(true);
        connect(m_edit, &QLineEdit::returnPressed, this,
                [this] { m_options.onSubmitted(m_edit->text()); });
    }
    // With an empty hint no block is made and m_hint stays null, which isHintShown() allows for.
    if (!m_options.hint.isEmpty()) {
        m_hint = new TextBlock(m_options.hint, AppText::sans(13.5).withColor(T::muted), area);
        m_hint->setObjectName(QStringLiteral("modalTextFieldHint"));
        m_hint->setSingleLine(true);
        m_hint->setLtr(ltr);
        stack->addWidget(m_hint, 0, 0);
        connect(m_edit, &QLineEdit::textChanged, m_hint,
                [this](const QString& t) { m_hint->setVisible(t.isEmpty()); });
    }
    // The line edit shares grid cell 0, 0 with the hint, so the two lie on each other instead of
    // side by side.
    stack->addWidget(m_edit, 0, 0);
    // The stretch gives the input the width that the icon and the suffix leave.
    row->addWidget(area, 1);

    if (!m_options.suffix.isEmpty()) {
        auto* suffix = new TextBlock(m_options.suffix,
                                     AppText::sans(11).withWeight(700).withColor(T::muted), box);
        suffix->setObjectName(QStringLiteral("modalTextFieldSuffix"));
        suffix->setSingleLine(true);
        suffix->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        row->addWidget(suffix);
    }
    box->watch(m_edit);
    box->setError(m_options.error);
    // Focus given to the field as a whole lands in the line edit.
    setFocusProxy(m_edit);
    onDisplayScale(this, [this, row] {
        row->setContentsMargins(dpMargins(11, 0, 11, 0));
        row->setSpacing(dpi(8));
        const TextStyle style = (m_options.mono ? AppText::mono(13.5) : AppText::sans(13.5))
                                    .withWeight(600)
                                    .withColor(T::ink);
        m_edit->setFont(style.font());
        // The cast drops the fraction. Should dpi(38) give 38 and the style need 41.6, the edit is
        // at least 41 high; a style needing 30 still gets 38.
        const int line = static_cast<int>(ShapedText::centredLineBox(style));
        m_edit->setStyleSheet(editSheet(m_edit->objectName(), std::max(dpi(38), line)));
    });
}

// Runs at construction, after each change of the text and when the field's layout direction
// changes, since each of these can move the start edge.
void ModalTextField::align() {
    if (m_options.mono || m_options.ltr) {
        // Left to right and at the left, also while empty (where the line
        // edit would otherwise place the caret by the empty text's own
        // direction).
        m_edit->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter);
        return;
    }
    // What is typed reads in its own direction at the field's start edge.
    followTypedDirection(m_edit, layoutDirection());
}

bool ModalTextField::event(QEvent* event) {
    // m_edit is null until the constructor has made it, and align() would use it. The event still
    // goes on to QWidget.
    if (event->type() == QEvent::LayoutDirectionChange && m_edit) {
        align();
    }
    return QWidget::event(event);
}

// The flag is kept twice: isError() reads the options, while the box draws its colours from its
// own copy, so both change together. The cast holds because the constructor puts a FieldBox in
// m_box.
void ModalTextField::setError(bool error) {
    m_options.error = error;
    static_cast<FieldBox*>(m_box)->setError(error);
}

// Unlike the error flag, the warning and changed marks are stored in the box alone, and their
// getters ask it.
void ModalTextField::setWarning(bool warning) {
    static_cast<FieldBox*>(m_box)->setWarning(warning);
}

bool ModalTextField::isWarning() const {
    return static_cast<FieldBox*>(m_box)->isWarning();
}

void ModalTextField::setChanged(bool changed) {
    static_cast<FieldBox*>(m_box)->setChanged(changed);
}

bool ModalTextField::isChanged() const {
    return static_cast<FieldBox*>(m_box)->isChanged();
}

// isHidden() tells whether the hint itself was hidden, so the answer also holds before the dialog
// is on screen, when isVisible() would be false.
bool ModalTextField::isHintShown() const {
    return m_hint && !m_hint->isHidden() && m_edit->text().isEmpty();
}

QColor ModalTextField::boxBackground() const {
    return static_cast<FieldBox*>(m_box)->fill();
}

QColor ModalTextField::boxBorder() const {
    return static_cast<FieldBox*>(m_box)->border();
}

// A line count below one is raised to one: 0 and -2 both give a single line. The hint block is
// made even for an empty hint, so m_hint is never null after construction.
ModalTextArea::ModalTextArea(QString hint, int lines, QWidget* parent)
    : QWidget(parent), m_lines(std::max(1, lines)) {
    setObjectName(QStringLiteral("modalTextArea"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* box = new FieldBox(st::textField, QStringLiteral("modalFieldBox"), this);
    outer->addWidget(box);
    auto* stack = new QGridLayout(box);
    m_edit = new QPlainTextEdit(box);
    m_edit->setObjectName(QStringLiteral("modalTextAreaEdit"));
    // No minimum height is asked of the sheet, because the scale hook below fixes the height.
    m_edit->setStyleSheet(editSheet(m_edit->objectName(), 0));
    m_edit->setFrameShape(QFrame::NoFrame);
    m_edit->setTabChangesFocus(true);
    // The viewport is a widget of its own inside the editor; filling its background would cover
    // the field box.
    m_edit->viewport()->setAutoFillBackground(false);
    followParagraphDirection(m_edit, QGuiApplication::layoutDirection());
    m_hint = new TextBlock(std::move(hint),
                           AppText::sans(13.5).withColor(T::muted).withLineHeight(1.55), box);
    m_hint->setObjectName(QStringLiteral("modalTextAreaHint"));
    // Aligned to the top, the hint keeps its own height beside the first line instead of being
    // spread over the whole cell.
    stack->addWidget(m_hint, 0, 0, Qt::AlignTop);
    stack->addWidget(m_edit, 0, 0);
    connect(m_edit, &QPlainTextEdit::textChanged, this, [this] {
        // A lone line break already counts as content, so it hides the hint.
        m_hint->setVisible(m_edit->document()->isEmpty());
        // Each digit stays one character, so positions and the caret hold.
        QTextDocument* doc = m_edit->document();
        // Each insertText raises textChanged again and runs this handler nested. That ends because
        // a Western digit matches neither range. The outer run goes on with its copy of the line,
        // writing the same digits at the same places.
        for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
            const QString t = b.text();
            for (int i = 0; i < t.size(); ++i) {
                const ushort u = t[i].unicode();
                const bool arabic = u >= 0x0660 && u <= 0x0669;
                const bool persian = u >= 0x06F0 && u <= 0x06F9;
                if (arabic || persian) {
                    QTextCursor c(doc);
                    // A block's position is its offset in the document, so adding i gives the
                    // character's place. Selecting that one character makes insertText replace it.
                    c.setPosition(b.position() + i);
                    c.setPosition(b.position() + i + 1, QTextCursor::KeepAnchor);
                    // U+0663 gives 3 and U+06F7 gives 7 after their range's start is taken off;
                    // adding '0' makes the Western digit.
                    c.insertText(QString(QChar(u - (arabic ? 0x0660 : 0x06F0) + '0')));
                }
            }
        }
    });
    box->watch(m_edit);
    setFocusProxy(m_edit);
    onDisplayScale(this, [this, stack] {
        stack->setContentsMargins(dpMargins(11, 11, 11, 11));
        const TextStyle style = AppText::sans(13.5).withWeight(500).withLineHeight(1.55);
        m_edit->setFont(style.font());
        // Exactly `lines` lines of either script: never shorter when empty,
        // never taller; the margin keeps the marks of the first line and the
        // tails of the last one.
        const ShapedText::EditorLines editor = ShapedText::editorLines(style);
        m_edit->document()->setDocumentMargin(editor.margin);
        // With a pitch of 21.5, a margin of 4 and 3 lines this is 64.5 + 8 = 72.5, rounded up to
        // 73 so that the last line is not cut.
        const int h = static_cast<int>(std::ceil(editor.pitch * m_lines + 2 * editor.margin));
        m_edit->setFixedHeight(h);
    });
}

bool ModalTextArea::isHintShown() const {
    return !m_hint->isHidden() && m_edit->document()->isEmpty();
}

}  // namespace velora
