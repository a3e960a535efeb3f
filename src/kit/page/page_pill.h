#pragma once

#include <QColor>
#include <QWidget>

#include <optional>

#include "kit/theme/app_text.h"

namespace velora {

struct PagePillOptions {
    QString label;
    // The colour of the text and the dot.
    QColor color;
    // Absent: `color` at one tenth opacity.
    std::optional<QColor> background{};
    bool dot = false;
    int maxLines = 1;
};

// A small coloured status label: a fully rounded tinted box holding an
// optional dot and the label, as narrow as its content, the label cut with an
// ellipsis after `maxLines` lines.
class PagePill : public QWidget {
    Q_OBJECT
public:
    explicit PagePill(PagePillOptions options, QWidget* parent = nullptr);

    const PagePillOptions& options() const { return m_options; }
    QColor fill() const;
    // The lines the label takes at the pill's width `width`.
    int lineCountAt(int width) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return m_options.maxLines > 1; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    static TextStyle labelStyle(const QColor& color);
    qreal leadWidth() const;
    qreal labelRoomAt(int width) const;

    PagePillOptions m_options;
};

}  // namespace velora
