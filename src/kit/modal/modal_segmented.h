#pragma once

#include <QList>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>
#include <optional>

#include "kit/controls/hover_button.h"
#include "kit/icon/pos_icon.h"

namespace velora {

// The untyped body of ModalSegmented: options by index.
class ModalSegmentedBase : public QWidget {
    Q_OBJECT
public:
    struct Segment {
        QString label;
        std::optional<PosIcon> icon;
    };

    ModalSegmentedBase(QList<Segment> segments, int selected,
                       std::function<void(int)> onChangedIndex, QWidget* parent = nullptr);

    int selectedIndex() const { return m_selected; }
    // The owner's new choice (the part never changes it itself).
    void setSelectedIndex(int index);
    QList<HoverButton*> segmentButtons() const { return m_buttons; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<HoverButton*> m_buttons;
    QList<QVariantAnimation*> m_marks;
    int m_selected;
};

// A segmented single choice: one equal segment per option in order (the
// first at the start edge), the one whose value equals `value` raised in
// white. A tap calls onChanged with the option's value, also on the selected
// one; the owner then sets the new value with setValue.
template <class T>
class ModalSegmented : public ModalSegmentedBase {
public:
    struct Option {
        T value;
        QString label;
        std::optional<PosIcon> icon;
    };

    ModalSegmented(T value, QList<Option> options, std::function<void(T)> onChanged,
                   QWidget* parent = nullptr)
        : ModalSegmentedBase(
              segmentsOf(options), indexOf(options, value),
              [options, onChanged](int i) {
                  if (onChanged && i >= 0 && i < options.size()) {
                      onChanged(options[i].value);
                  }
              },
              parent),
          m_options(options) {}

    void setValue(const T& value) { setSelectedIndex(indexOf(m_options, value)); }

private:
    static QList<Segment> segmentsOf(const QList<Option>& options) {
        QList<Segment> out;
        for (const Option& o : options) {
            out.append({o.label, o.icon});
        }
        return out;
    }
    static int indexOf(const QList<Option>& options, const T& value) {
        for (int i = 0; i < options.size(); ++i) {
            if (options[i].value == value) {
                return i;
            }
        }
        return -1;
    }

    QList<Option> m_options;
};

}  // namespace velora
