#pragma once

#include <QColor>
#include <QWidget>

#include <optional>

#include "kit/icon/pos_icon.h"

namespace velora {

class LayoutWatch;

enum class StatTone { plain, teal, green, orange, warn };

struct StatCardOptions {
    QString label;
    // Already formatted by the page.
    QString value;
    // Instead of the tone's colour.
    std::optional<QColor> color;
    // Before the caption (card form only).
    std::optional<PosIcon> icon;
    // After the value; empty: none.
    QString unit;
    StatTone tone = StatTone::plain;
};

// One headline figure: the caption over the value (shrunk as a whole when it
// does not fit, never wrapped) and its unit. As a card it has the tone's frame
// (warm for `warn`); inside a strip it is a compact centred cell.
class StatCard : public QWidget {
    Q_OBJECT
public:
    explicit StatCard(StatCardOptions options, QWidget* parent = nullptr);

    const StatCardOptions& options() const { return m_options; }
    void setCell(bool cell);
    bool isCell() const { return m_cell; }
    QColor valueColor() const;
    QColor fill() const;
    QColor border() const;
    // The factor the value is drawn at in the current width (<= 1).
    qreal valueScale() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QMarginsF padding() const;
    qreal valueSize() const;

    StatCardOptions m_options;
    bool m_cell = false;
    LayoutWatch* m_watch;
};

}  // namespace velora
