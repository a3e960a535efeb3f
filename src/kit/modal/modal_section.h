#pragma once

#include <QWidget>

namespace velora {

// A heading before a group of parts in a dialog body; all but the first
// stand under a dashed rule.
class ModalSection : public QWidget {
    Q_OBJECT
public:
    explicit ModalSection(QString title, bool first = false, QWidget* parent = nullptr);

    bool isFirst() const { return m_first; }

private:
    bool m_first;
};

}  // namespace velora
