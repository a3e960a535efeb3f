#pragma once

#include <QColor>
#include <QWidget>

#include <optional>

namespace velora {

class TextBlock;

struct ModalKeyValueOptions {
    bool last = false;
    bool mono = false;
    std::optional<QColor> color;
    bool ltr = false;
};

// A read-only row of a dialog: the label at the start and the value, bold on
// one line, at the end; a hairline under it unless it is the last of its
// block.
class ModalKeyValue : public QWidget {
    Q_OBJECT
public:
    using Options = ModalKeyValueOptions;

    ModalKeyValue(QString label, QString value, Options options = {}, QWidget* parent = nullptr);

    TextBlock* valueText() const { return m_value; }
    bool isLast() const { return m_options.last; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Options m_options;
    TextBlock* m_value;
};

}  // namespace velora
