#pragma once

#include <QWidget>

#include <optional>

namespace velora {

// A labelled field of a dialog body, stretched to full width: the label (at
// most 2 lines) with an orange "*" when required, the field, and an optional
// help text under it.
class ModalField : public QWidget {
    Q_OBJECT
public:
    ModalField(QWidget* child, std::optional<QString> label = std::nullopt, bool required = false,
               std::optional<QString> help = std::nullopt, QWidget* parent = nullptr);

    QWidget* child() const { return m_child; }

private:
    QWidget* m_child;
};

}  // namespace velora
