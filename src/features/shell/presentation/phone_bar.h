#pragma once

#include "core/display/rail_keys.h"
#include "domain/navigation/destination.h"
#include "kit/layout/pos_layout.h"

#include <QHash>
#include <QPointF>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <set>

class QScrollArea;
class QVariantAnimation;

namespace velora {

class ClockTimer;
class HoverButton;
class ProviderContainer;
class RailEditButton;
class RailItem;

// The phone's bottom bar: one item per destination of the phone list in a
// row that scrolls sideways, then the customise button. With a save action
// it can be arranged in place:
//
//   idle --(press held 450 ms without moving 10 away)--> dragging
//   dragging --(release or cancel: settles, saves)--> arranging
//   arranging --(press on an item)--> dragging
//   arranging --("تم" or a tap on the scrim)--> idle
//
// While arranging the items wiggle (or, with reduced motion, are outlined),
// carry a remove badge (not sell, buy or lists), and a strip of spare
// destinations rises above the bar. Every drop, add and remove is saved at
// once and not waited for.
class PhoneBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kLongPressMs = 450;
    static constexpr qreal kSlop = 10;

    explicit PhoneBar(ProviderContainer& container, QWidget* parent = nullptr);
    ~PhoneBar() override;

    void setValues(RailList keys, Destination active, std::set<Destination> attention,
                   PosLayout layout, std::function<void(Destination)> onSelect,
                   std::function<void(RailList)> onSave);

    bool isEditing() const { return m_editing; }
    std::optional<Destination> dragging() const { return m_dragging; }
    const RailList& shown() const { return m_editing ? m_working : m_keys; }
    RailItem* item(Destination destination) const;
    QList<RailItem*> items() const;
    RailEditButton* editButton() const { return m_edit; }
    QWidget* arrangeOverlay() const { return m_overlay; }
    QScrollArea* scroll() const { return m_scroll; }

    // Arranging, for the strip and tests.
    void add(Destination destination);
    void remove(Destination destination);
    void endEdit();

    QSize sizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuildItems();
    void relayout();
    void down(Destination d, int pointer, QPointF rowPos);
    void moveTo(QPointF rowPos, QPointF barPos);
    void up();
    void tap(Destination d);
    void beginEdit();
    void startDrag(Destination d, QPointF rowPos);
    void reorder(RailList next);
    void save();
    void showOverlay(bool entering = false);
    // Starts d's slide from `shift` (plus what is left of a running slide).
    void slideFrom(Destination d, qreal shift);
    qreal slideOf(Destination d) const;
    // Eases d towards its lifted (1.12) or resting scale.
    void liftTo(Destination d, bool lifted);
    void hideOverlay();
    void updateLooks();
    qreal widthOf(Destination d) const;
    QHash<Destination, qreal> lefts(const RailList& list) const;

    ProviderContainer& m_container;
    RailList m_keys;
    Destination m_active = Destination::sell;
    std::set<Destination> m_attention;
    PosLayout m_layout;
    std::function<void(Destination)> m_onSelect;
    std::function<void(RailList)> m_onSave;

    QScrollArea* m_scroll;
    QWidget* m_row;
    QHash<Destination, RailItem*> m_items;
    QHash<Destination, HoverButton*> m_badges;
    RailEditButton* m_edit = nullptr;
    QPointer<QWidget> m_overlay;

    bool m_editing = false;
    RailList m_working;
    std::optional<Destination> m_dragging;
    qreal m_dragX = 0;
    QHash<Destination, qreal> m_offsets;
    // Each item's own slide and lift; the animations belong to the item and
    // go with it.
    struct Motion {
        QPointer<QVariantAnimation> slide;
        qreal from = 0;
        QPointer<QVariantAnimation> lift;
    };
    QHash<Destination, Motion> m_motion;
    std::unique_ptr<ClockTimer> m_pressTimer;
    QPointF m_downAt;
    bool m_swallowTap = false;
    QVariantAnimation* m_wiggle;
};

}  // namespace velora
