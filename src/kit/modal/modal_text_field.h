#pragma once

#include <QLineEdit>
#include <QWidget>

#include <functional>
#include <optional>

#include "kit/icon/pos_icon.h"

namespace velora {

class TextBlock;

struct ModalTextFieldOptions {
    // Empty: none.
    QString hint;
    std::optional<PosIcon> icon;
    std::function<void()> onIconTap;
    // A unit shown after the text, such as "د.ع".
    QString suffix;
    // Figures font; also left to right.
    bool mono = false;
    bool ltr = false;
    bool grouped = false;
    bool error = false;
    Qt::InputMethodHints keyboardType = Qt::ImhNone;
    bool obscure = false;
    // Takes the focus when its dialog opens (else the first field does).
    bool autofocus = false;
    std::function<void(const QString&)> onSubmitted;
};

// The kit's single-line input, in the field box shared with ModalTextArea:
// #F6F8FA at rest, white with a brand border when focused, pink with a pink
// border when marked in error (also while focused). Its line edit is the
// text's controller: the owner reads and sets the text through edit(), and
// it stays the same for the field's life.
//
// Every edit passes WesternDigits (typed Arabic-Indic digits become Western
// ones) and, for `grouped` fields, GroupThousands (while Iqd::groupThousands
// is on), with the caret kept after the same digit. The hint shows while the
// text is empty. Enter runs `onSubmitted` with the text. What is typed reads
// in its own direction (its first letter or figure) at the start edge of the
// field; a `mono` or `ltr` field reads left to right at the left.
class ModalTextField : public QWidget {
    Q_OBJECT
public:
    using Options = ModalTextFieldOptions;

    explicit ModalTextField(Options options = {}, QWidget* parent = nullptr);

    QLineEdit* edit() const { return m_edit; }
    QString text() const { return m_edit->text(); }
    void setText(const QString& text) { m_edit->setText(text); }
    bool isError() const { return m_options.error; }
    void setError(bool error);
    // The warning looks: a value still missing (tinted), or changed from the
    // one it had (framed only).
    void setWarning(bool warning);
    bool isWarning() const;
    void setChanged(bool changed);
    bool isChanged() const;
    bool isHintShown() const;
    const Options& options() const { return m_options; }
    // The field box's colours now (its animation settled or not).
    QColor boxBackground() const;
    QColor boxBorder() const;

protected:
    bool event(QEvent* event) override;

private:
    // The input at the start of its direction: its own left to right, else
    // the field's.
    void align();

    Options m_options;
    QLineEdit* m_edit = nullptr;
    TextBlock* m_hint = nullptr;
    QWidget* m_box;
};

}  // namespace velora
