#pragma once

#include <QPainter>
#include <QPixmap>
#include <QWidget>

#include <QPointF>
#include <QRectF>
#include <QString>
#include <functional>

#include "kit/text/shaped_text.h"
#include "kit/theme/app_text.h"

// Text placement shared by the charts painted on a canvas. Internal to the
// chart parts.
namespace velora::chart::detail {

enum class Align { start, center, end };

// Lays `text` out on one line of unlimited width and paints it: horizontally
// by `align` at `at.x()` (start: its left edge there), vertically with its
// bottom at `at.y()` when `above`, else with its middle there. The box is the
// line's ShapedText box, which holds all of its ink, so marks and tails are
// never cut. With `maxWidth` the line is cut with an ellipsis to that width.
// Returns the painted box.
QRectF paintLine(QPainter& painter, const QString& text, const TextStyle& style, Align align,
                 QPointF at, bool above = false, bool rtl = false, qreal maxWidth = 0);

// One line of `text` shaped as paintLine shapes it, to be kept and painted
// again through the overloads below.
ShapedText shapeLine(const QString& text, const TextStyle& style, bool rtl = false,
                     qreal maxWidth = 0);

// paintLine and paintLineIn of a line already shaped.
QRectF paintLine(QPainter& painter, const ShapedText& line, Align align, QPointF at,
                 bool above = false);
void paintLineIn(QPainter& painter, const ShapedText& line, const QRectF& box);

// The box of one line of `text`, as ShapedText measures it.
QSizeF lineSize(const QString& text, const TextStyle& style, bool rtl = false);

// Paints one line centred in `box`, clipped to it.
void paintLineIn(QPainter& painter, const QString& text, const TextStyle& style, const QRectF& box,
                 bool rtl);

// Draws a canvas chart from its kept picture, painting it anew through
// `paint(painter, width, height)` only when `dirty` or the size changed.
// Counts the new paintings in `paints`.
void drawCached(QWidget& widget, QPixmap& cache, bool& dirty, int& paints,
                const std::function<void(QPainter&, qreal, qreal)>& paint);

}  // namespace velora::chart::detail
