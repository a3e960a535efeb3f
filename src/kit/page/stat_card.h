#pragma once

#include <QColor>
#include <QWidget>

#include <optional>

#include "kit/icon/pos_icon.h"
#include "kit/theme/tone.h"

namespace velora {

class LayoutWatch;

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
    // plain ink, accent brand, ok green, warn orange.
    Tone tone = Tone::plain;
    // A warn card stands in the warm frame with the deep orange figure (a
    // count that needs attention); false: the white card with the orange
    // figure.
    bool framed = true;
};

// One headline figure: the caption over the value (shrunk as a whole when it
// does not fit, never wrapped) and its unit. As a card it has the tone's frame
// (warm for a framed `warn`); inside a strip it is a compact centred cell.
class StatCard : public QWidget {
    Q_OBJECT
public:
    explicit StatCard(StatCardOptions options, QWidget* parent = nullptr);

    const StatCardOptions& options() const { return m_options; }
    // Other figures in place: painted again, laid out again only when the
    // card's size hint changes.
    void setOptions(StatCardOptions options);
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
    // A framed warn card.
    bool warm() const;
    QMarginsF padding() const;
    qreal valueSize() const;

    StatCardOptions m_options;
    bool m_cell = false;
    LayoutWatch* m_watch;
};

}  // namespace velora
