#pragma once

#include <QColor>
#include <QMargins>
#include <QPointer>
#include <QWidget>

#include <optional>

#include "kit/icon/pos_icon.h"

class QVBoxLayout;

namespace velora {

class PageCardTitleBar;

struct PageCardOptions {
    // Empty: no title bar (icon, count and trailing are then not shown).
    QString title;
    std::optional<PosIcon> icon;
    std::optional<int> count;
    // At the far end of the title bar; the card takes it over.
    QWidget* trailing = nullptr;
    std::optional<QColor> headerColor;
    // Space around the card, logical pixels (left, top, right, bottom).
    QMargins margin;
};

// The white rounded card of pages: an optional title bar, then its children
// top to bottom, each as wide as the card. Children that reach the rounded
// corners (a table head, the last row) round their own corners.
class PageCard : public QWidget {
    Q_OBJECT
public:
    explicit PageCard(PageCardOptions options = {}, QWidget* parent = nullptr);

    void addChild(QWidget* child);
    PageCardTitleBar* titleBar() const { return m_titleBar; }
    const PageCardOptions& options() const { return m_options; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    void applyMargins();

    PageCardOptions m_options;
    QVBoxLayout* m_column;
    PageCardTitleBar* m_titleBar = nullptr;
};

// The title bar of a PageCard: the title row at the start and the trailing
// part at the end, the trailing part wrapped onto a second line 8 below when
// the two do not fit side by side 12 apart.
class PageCardTitleBar : public QWidget {
    Q_OBJECT
public:
    PageCardTitleBar(const PageCardOptions& options, QWidget* parent);

    // Whether the trailing part stands on its own line at `width`.
    bool wrapsAt(int width) const;
    QString shownTitle() const;
    // A title that follows what the card shows (a count inside it).
    void setTitle(const QString& title);
    QWidget* trailing() const { return m_trailing; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    // The trailing part's size, its fixed or minimum size included.
    QSize trailingSize() const;
    void placeTrailing();
    qreal titleWidth() const;
    qreal titleHeight() const;
    QRectF titleRect() const;

    QString m_title;
    std::optional<PosIcon> m_icon;
    std::optional<int> m_count;
    std::optional<QColor> m_fill;
    QPointer<QWidget> m_trailing;
};

}  // namespace velora
