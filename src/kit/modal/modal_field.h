#pragma once

#include <QString>
#include <QWidget>

#include <optional>

namespace velora {

struct ModalFieldOptions {
    std::optional<QString> label{};
    // An orange "*" after the label.
    bool required = false;
    // A line under the field.
    std::optional<QString> help{};
};

// A labelled field of a dialog body, stretched to full width: the label (at
// most 2 lines) with an orange "*" when required, the field, and an optional
// help text under it.
class ModalField : public QWidget {
    Q_OBJECT
public:
    explicit ModalField(QWidget* child, ModalFieldOptions options = {}, QWidget* parent = nullptr);
    // A field with a label and nothing else.
    ModalField(QWidget* child, QString label, QWidget* parent = nullptr);

    QWidget* child() const { return m_child; }

private:
    QWidget* m_child;
};

}  // namespace velora
