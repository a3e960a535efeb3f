#pragma once

#include <QList>
#include <QVariantAnimation>
#include <QWidget>

#include <optional>

#include "domain/common/text_edit_value.h"
#include "kit/icon/pos_icon.h"

namespace velora {

class AuthLineEdit;
class FieldBox;
class TextBlock;

struct AuthFieldOptions {
    QString label;
    // Empty: none.
    QString placeholder;
    // Passwords: each character shown as "•".
    bool hidden = false;
    // Phone numbers, passwords and codes: monospaced, laid out left to right.
    bool ltr = false;
    Qt::InputMethodHints keyboard = Qt::ImhNone;
    bool focusOnOpen = false;
    // Enter runs it (none: Enter is left to others).
    std::function<void()> onEnter;
    std::optional<PosIcon> icon;
    // Logical pixels; none: 46, or 42 while the window is compact.
    std::optional<qreal> height;
    // Applied after the built-in Arabic-Indic digit rule, in order.
    QList<TextInputFormatter> rules;
    std::optional<qreal> letterSpacing;
    bool optional = false;
};

// A labelled text field of the sign-in frame, standing in the kit's field
// (FieldBox) under st::textFieldLarge. The box is #F6F8FA at rest and
// white with the focus; its border is orange in error, else brand blue with
// the focus (then with a translucent brand halo of 4), else the line colour.
// Fill, border and height changes take 150 ms. Inside, from the start: the
// leading icon, the input, the trailing part (an eye button, say). The
// field's line edit is its text's controller and stays the same for its life,
// so a screen can move the field between layouts without losing the text.
class AuthField : public QWidget {
    Q_OBJECT
public:
    using Options = AuthFieldOptions;
    static constexpr qreal kHeight = 46;
    static constexpr qreal kCompactHeight = 42;
    // The room of the focus halo on each side of the box. The frame's other
    // full-width parts (notes, tiles, the main button) keep the same inset,
    // so their edges line up with the boxes.
    static constexpr qreal kHaloInset = 4;

    explicit AuthField(Options options, QWidget* parent = nullptr);

    AuthLineEdit* edit() const { return m_edit; }
    QString text() const;
    void setText(const QString& text);

    void setError(bool error);
    bool isError() const;
    void setHidden(bool hidden);
    // The trailing part, owned by the field from here on (none removes it).
    void setTrailing(QWidget* part);
    // Set by the frame from the window's height tier.
    void setCompact(bool compact);
    void setBoxHeight(std::optional<qreal> height);
    // The box's height in logical pixels as it will settle.
    qreal boxHeight() const;

    // The box's colours now (animations settled or not).
    QColor boxFill() const;
    QColor boxBorder() const;
    qreal haloOpacity() const;
    bool isFocused() const;
    // Jumps running animations to their end (tests and snapshots).
    void settle();

signals:
    // The text once the field's rules have had their say (a refused key
    // reports nothing).
    void textChanged(const QString& text);

protected:
    bool event(QEvent* event) override;

private:
    void applyScale();
    // The input at the start of its direction: its own left to right, else
    // the field's.
    void align();

    Options m_options;
    FieldBox* m_box;
    AuthLineEdit* m_edit = nullptr;
    TextBlock* m_label;
    TextBlock* m_placeholder = nullptr;
    QWidget* m_trailing = nullptr;
    bool m_compact = false;
    QVariantAnimation m_height;
};

}  // namespace velora
