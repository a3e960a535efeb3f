#pragma once

#include "domain/reports/stock_health.h"
#include "kit/controls/hover_button.h"

#include <QVariantAnimation>
#include <QWidget>

#include <optional>

namespace velora {

class LayoutWatch;
class ProviderContainer;
class TextBlock;

// The score as a ring: a light track and, from twelve o'clock, an arc in the
// band's colour that grows to score / 100 over 800 ms (ease-out cubic) when
// shown and when the score changes, the number in the middle.
class StockHealthRing : public QWidget {
    Q_OBJECT
public:
    StockHealthRing(int score, qreal diameter, qreal stroke, QWidget* parent = nullptr);

    void setScore(int score);
    int score() const { return m_score; }
    // The part of a full turn drawn now.
    qreal fraction() const { return m_fraction; }
    QColor arcColour() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void grow();

    int m_score;
    qreal m_diameter;
    qreal m_stroke;
    qreal m_fraction = 0;
    QVariantAnimation m_grow;
};

// The stock health card: the ring, the title with the band's tag, the line
// naming the best repair, in the full form the five bars, and "التفاصيل" on
// windows wider than 640. Compact (the launcher's) it asks the stock value
// page to open the sheet and goes there; full (that page's) it opens the
// sheet itself. It takes no space while there is no score.
class StockHealthCard : public HoverButton {
    Q_OBJECT
public:
    StockHealthCard(ProviderContainer& container, bool compact, QWidget* parent = nullptr);

    bool isCompact() const { return m_compact; }
    StockHealthRing* ring() const { return m_ring; }

protected:
    void paintButton(QPainter& painter, const Look& look) override;

private:
    void present(const std::optional<StockHealthScore>& score);

    ProviderContainer& m_container;
    bool m_compact;
    bool m_presented = false;
    std::optional<StockHealthScore> m_shown;
    StockHealthRing* m_ring = nullptr;
    QWidget* m_details = nullptr;
    LayoutWatch* m_watch;
};

// Opens the health sheet over the window of `context`: the score's band, the
// five parts by what they lost, and a fix button for each part short of half
// a point or more, which closes the sheet and goes to where it is repaired.
void showStockHealth(QWidget* context, ProviderContainer& container);

}  // namespace velora
