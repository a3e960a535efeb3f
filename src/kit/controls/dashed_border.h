#pragma once

#include <QColor>
#include <QPainterPath>
#include <QWidget>

#include <optional>

namespace velora {

// Draws a dashed rounded outline over its content: the rectangle from
// (0.5, 0.5), width - 1 by height - 1, corners of `radius`, stroked 1 wide in
// dashes of 4 every 7 along the outline from Qt's usual starting point of a
// rounded rectangle. Takes the size of its content (its layout); the outline
// sits on a transparent overlay, so the content stays fully usable.
class DashedBorder : public QWidget {
    Q_OBJECT
public:
    explicit DashedBorder(qreal radius, std::optional<QColor> color = std::nullopt,
                          QWidget* parent = nullptr);

    // Places `content` as the only child, filling the border.
    void setContent(QWidget* content);
    QWidget* content() const { return m_content; }

    QColor color() const { return m_color; }
    qreal radius() const { return m_radius; }
    // The outline in this widget's coordinates at the current scale.
    QPainterPath outline() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    class Overlay;
    qreal m_radius;
    QColor m_color;
    QWidget* m_content = nullptr;
    Overlay* m_overlay;
};

}  // namespace velora
