#pragma once

#include "domain/navigation/destination.h"
#include "kit/controls/hover_button.h"
#include "kit/icon/pos_icon.h"
#include "kit/layout/pos_layout.h"
#include "kit/theme/display_scale.h"

#include <QString>

#include <optional>

namespace velora {

class AlertBadge;

// One destination of the rail or the phone bar: its icon above its short
// title. Its look, first match wins: lifted (being dragged), active, editing
// (the phone bar is arranging), hovered, at rest; `outlined` adds a brand
// outline (arranging with animations turned off).
class RailItem : public HoverButton {
    Q_OBJECT
public:
    struct Flags {
        bool active = false;
        bool editing = false;
        bool lifted = false;
        bool outlined = false;
        bool attention = false;
        friend bool operator==(const Flags&, const Flags&) = default;
    };

    RailItem(Destination destination, const PosLayout& layout, std::function<void()> onTap,
             QWidget* parent = nullptr);

    Destination destination() const { return m_destination; }
    void setFlags(Flags flags);
    const Flags& flags() const { return m_flags; }
    bool hasAttentionMark() const;
    // The phone bar's wiggle: the drawing turned about its centre.
    void setRotation(qreal degrees);
    qreal rotation() const { return m_rotation; }
    // The phone bar's lift: the drawing scaled about its centre.
    void setScale(qreal scale);
    qreal scale() const { return m_scale; }
    // Room around the drawing on every side, so that a scaled item and its
    // shadow are not cut by the item's own box; the phone bar widens the
    // item's geometry by the same amount.
    void setBleed(int pixels);
    int bleed() const { return m_bleed; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintButton(QPainter& painter, const Look& look) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool isPhoneBar() const { return m_layout.isPhone(); }
    void placeBadge();

    Destination m_destination;
    PosLayout m_layout;
    Flags m_flags;
    AlertBadge* m_badge;
    qreal m_rotation = 0;
    qreal m_scale = 1;
    int m_bleed = 0;
};

// A 42 × 42 button at the rail's foot: home, shift switch, settings.
class RailFootButton : public HoverButton {
    Q_OBJECT
public:
    RailFootButton(PosIcon icon, const QString& tooltip, bool active, std::function<void()> onTap,
                   QWidget* parent = nullptr);
    void setActive(bool active);
    bool isActiveLook() const { return m_active; }
    QSize sizeHint() const override { return dpSize(42, 42); }

protected:
    void paintButton(QPainter& painter, const Look& look) override;

private:
    PosIcon m_icon;
    bool m_active;
};

// The customise button: 42 × 42 with the pen when compact, else 76 × 34 with
// the pen and "تخصيص"; dashed at rest.
class RailEditButton : public HoverButton {
    Q_OBJECT
public:
    RailEditButton(bool compact, std::function<void()> onTap, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    bool isCompact() const { return m_compact; }

protected:
    void paintButton(QPainter& painter, const Look& look) override;

private:
    bool m_compact;
};

// The person at the till above the rail's items: avatar, name, role and the
// optional pharmacy chip. One clickable surface: the shift switch.
class RailUser : public HoverButton {
    Q_OBJECT
public:
    RailUser(QString name, QString role, std::optional<QString> pharmacy, const PosLayout& layout,
             std::function<void()> onTap, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    // The block stands centred at its own width, so its height is the one
    // its hint gives; a layout asking by the column's wider width would get
    // one line for a name that wraps to two, and cut it.
    bool hasHeightForWidth() const override { return false; }
    int heightForWidth(int width) const override;
    QString name() const { return m_name; }
    QString role() const { return m_role; }
    std::optional<QString> pharmacy() const { return m_pharmacy; }

protected:
    void paintButton(QPainter& painter, const Look& look) override;

private:
    QString m_name;
    QString m_role;
    std::optional<QString> m_pharmacy;
    PosLayout m_layout;
};

}  // namespace velora
