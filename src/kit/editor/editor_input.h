#pragma once

#include <QLineEdit>
#include <QWidget>

#include <functional>
#include <optional>

namespace velora {

class TextBlock;

// The look of an input: names and notes, unit figures, the sale price.
enum class EvInputKind { plain, suffixed, price };

struct EvInputOptions {
    QString placeholder = {};
    bool ltr = false;     // plain only: Latin text, laid out left to right
    bool mono = false;    // plain only: figures font (barcodes)
    bool digits = false;  // digits only
    bool money = false;   // digits only, thousands grouped while typing
    EvInputKind kind = EvInputKind::plain;
    QString suffix = {};
    bool readOnly = false;
    std::function<void(const QString&)> onSubmitted = {};
};

// A single-line input in the kit's box. The line edit is the caller's text
// controller for the input's life. Every edit turns Arabic-Indic digits into
// Western ones; digit inputs keep digits only, money inputs group thousands
// (while the pharmacy groups them). Enter moves on to the next field.
class EvInput : public QWidget {
    Q_OBJECT
public:
    explicit EvInput(EvInputOptions options, QWidget* parent = nullptr);
    ~EvInput() override;
    QLineEdit* edit() const { return m_edit; }
    QString text() const { return m_edit->text(); }
    void setText(const QString& text);
    void setInvalid(bool invalid);
    bool isInvalid() const { return m_invalid; }
    void setReadOnly(bool readOnly);
    bool isReadOnly() const { return m_options.readOnly; }
    void setPlaceholder(const QString& text);
    void setSuffix(const QString& text);
    bool isFocused() const;
    // The box's colours now.
    QColor fill() const;
    QColor border() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void format();
    EvInputOptions m_options;
    QLineEdit* m_edit;
    TextBlock* m_suffix = nullptr;
    bool m_invalid = false;
    QString m_last;
    int m_lastCaret = 0;
    bool m_formatting = false;
};

}  // namespace velora
