#pragma once

#include <QPlainTextEdit>
#include <QWidget>

namespace velora {

class TextBlock;

// The kit's multi-line input: exactly `lines` lines high whether empty or
// full (it scrolls beyond), in the field box of ModalTextField, never in
// error. Typed Arabic-Indic digits become Western ones; Tab moves on to the
// next field instead of typing a tab. The hint shows while the text is empty.
class ModalTextArea : public QWidget {
    Q_OBJECT
public:
    explicit ModalTextArea(QString hint, int lines = 3, QWidget* parent = nullptr);

    QPlainTextEdit* edit() const { return m_edit; }
    QString text() const { return m_edit->toPlainText(); }
    void setText(const QString& text) { m_edit->setPlainText(text); }
    int lines() const { return m_lines; }
    bool isHintShown() const;

private:
    QPlainTextEdit* m_edit;
    TextBlock* m_hint;
    int m_lines;
};

}  // namespace velora
