#pragma once

#include <QList>
#include <QSet>
#include <QWidget>

#include <functional>

#include "kit/controls/hover_button.h"

namespace velora {

// The untyped body of ModalChips: chips by index.
class ModalChipsBase : public QWidget {
    Q_OBJECT
public:
    ModalChipsBase(QStringList labels, QList<bool> on, std::function<void(int)> onToggleIndex,
                   QWidget* parent = nullptr);

    bool isOn(int index) const;
    void setOn(QList<bool> on);
    QList<HoverButton*> chips() const { return m_chips; }

private:
    QList<HoverButton*> m_chips;
    QList<bool> m_on;
};

// Multi-select chips in a wrap, 7 apart: a chip is on while `selected` holds
// its value; a tap calls onToggle with it, and the owner sets the new
// selection with setSelected.
template <class T>
class ModalChips : public ModalChipsBase {
public:
    struct Item {
        T value;
        QString label;
    };

    ModalChips(QList<Item> items, QSet<T> selected, std::function<void(T)> onToggle,
               QWidget* parent = nullptr)
        : ModalChipsBase(
              labelsOf(items), onOf(items, selected),
              [items, onToggle](int i) {
                  if (onToggle && i >= 0 && i < items.size()) {
                      onToggle(items[i].value);
                  }
              },
              parent),
          m_items(items) {}

    void setSelected(const QSet<T>& selected) { setOn(onOf(m_items, selected)); }

private:
    static QStringList labelsOf(const QList<Item>& items) {
        QStringList out;
        for (const Item& i : items) {
            out << i.label;
        }
        return out;
    }
    static QList<bool> onOf(const QList<Item>& items, const QSet<T>& selected) {
        QList<bool> out;
        for (const Item& i : items) {
            out << selected.contains(i.value);
        }
        return out;
    }

    QList<Item> m_items;
};

}  // namespace velora
