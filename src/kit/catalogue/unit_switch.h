#pragma once

#include "domain/catalogue/pack_config.h"
#include "kit/controls/hover_button.h"

#include <QList>
#include <QPointer>
#include <QRect>
#include <QSet>
#include <QString>

#include <functional>

class QVariantAnimation;

namespace velora {

namespace unit_switch {
// The pack's levels in order that `allowed` accepts; the switch shows
// nothing with fewer than two.
QList<PackLevel> options(const PackConfig& pack, const QSet<PackLevel>& allowed);
// The detail after a level's name: the strips of a box, the pieces of a strip
// that splits, else empty. Western digits.
QString detail(const PackConfig& pack, PackLevel level);

struct Placement {
    QRect menu;  // in the coordinates of the screen it was placed on
    bool above = false;
};
// Where the menu of `count` options opens for a button at `button` on a
// screen of `screenHeight`: above when it would run past the bottom and fits
// above, else below; its
// start edge on the button's (right to left: the right edges meet), 5 away,
// at least as wide as the button and never narrower than 64 (nor than its
// rows' `contentWidth`).
Placement place(const QRect& button, int count, int screenHeight, bool rightToLeft,
                int contentWidth = 0);
}  // namespace unit_switch

// The small control beside a quantity: the unit it is counted in and a menu
// of the other levels its pack offers (of those the caller allows). Picking
// a different level calls onChanged; picking the current one only closes the
// menu. Removing the switch closes an open menu.
//
// By keyboard: Enter or Space on the switch opens the menu, which takes the
// focus on the current level; Up and Down move over its rows, Enter picks,
// and Escape (or Tab) closes it and gives the focus back to the switch.
class UnitSwitch : public HoverButton {
    Q_OBJECT
public:
    struct Options {
        PackConfig pack{DosageForm::tablet};
        PackLevel level = PackLevel::strip;
        std::function<void(PackLevel)> onChanged;
        QSet<PackLevel> allowed = {PackLevel::box, PackLevel::strip, PackLevel::piece};
        bool large = false;
        bool expand = false;
    };

    explicit UnitSwitch(Options options, QWidget* parent = nullptr);
    ~UnitSwitch() override;

    PackLevel level() const { return m_options.level; }
    bool isMenuOpen() const { return m_menu != nullptr; }
    void openMenu();
    void closeMenu();
    QWidget* menu() const { return m_menu; }

    QSize sizeHint() const override;

protected:
    void paintButton(QPainter& painter, const Look& look) override;
    void hideEvent(QHideEvent* event) override;

private:
    void toggle();
    void pick(PackLevel level);

    Options m_options;
    QList<PackLevel> m_levels;
    QPointer<QWidget> m_layer;
    QPointer<QWidget> m_menu;
    qreal m_turn = 0;
    QVariantAnimation* m_turning;
};

}  // namespace velora
