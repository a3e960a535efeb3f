#pragma once

#include <QColor>
#include <QVariantAnimation>

#include <functional>
#include <optional>

#include "kit/controls/hover_button.h"
#include "kit/icon/pos_icon.h"
#include "kit/theme/app_text.h"

namespace velora {

struct PageChipOptions {
    QString label;
    bool selected = false;
    // Absent: the chip is inert and never shows the hover border.
    std::function<void()> onTap{};
    std::optional<QColor> dot{};
    std::optional<PosIcon> icon{};
    std::optional<int> count{};
};

// A toggle chip of quick filters: a 34 high fully rounded box holding, in
// reading order, an optional coloured dot, an optional icon, the label and an
// optional count. Selected: brand-filled with white content; else white with
// a line border that turns brand while hovered.
class PageChip : public HoverButton {
    Q_OBJECT
public:
    explicit PageChip(PageChipOptions options, QWidget* parent = nullptr);

    const PageChipOptions& options() const { return m_options; }
    void setSelected(bool selected);
    // Another count in place: laid out again only when the chip's width changes.
    void setCount(std::optional<int> count);
    bool isSelected() const { return m_options.selected; }

    // The look now (tweens as they stand).
    QColor fill() const;
    QColor border() const;
    QColor dotColor() const;
    QColor iconColor() const;
    QColor labelColor() const;
    QColor countColor() const;
    void settleAll();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintButton(QPainter& painter, const Look& look) override;

private:
    qreal selection() const;
    qreal leadWidth() const;
    qreal countWidth() const;

    PageChipOptions m_options;
    QVariantAnimation m_selectTween;
};

}  // namespace velora
