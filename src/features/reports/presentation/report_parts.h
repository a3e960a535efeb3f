#pragma once

#include "domain/catalogue/dosage_form.h"
#include "features/reports/application/sales_report_view.h"
#include "kit/page/stat_card.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QString>

class QBoxLayout;
class QPainter;
class QRectF;
class QVBoxLayout;

namespace velora {

class PageBody;
class PageHero;
class StatGrid;
class TextBlock;
struct TextStyle;

// The parts the report pages share: colours by tone, the headline figures,
// the change badge and the page's section slots.

// The ink of a tone on a white card.
QColor reportInk(Tone tone);

// The headline figures as a stat grid, each card named `<prefix>Stat<i>`.
StatGrid* reportStatGrid(const QList<ReportStat>& stats, const QString& prefix);

// A pill with an arrow and the change: up in green, down in orange.
QWidget* reportDeltaBadge(bool up, const QString& text);

// One line of text; figures left to right in the figures face.
TextBlock* reportText(const QString& text, const TextStyle& style, const QString& name = {});
TextBlock* reportFigure(const QString& text, qreal size, const QColor& colour,
                        const QString& name = {}, int weight = 800);

// A figure for a table cell: kept left to right inside the row, so a minus
// stays in front of its digits.
QString reportCellFigure(const QString& text);

// A section of the page body holding one replaceable part.
QVBoxLayout* reportSlot(PageBody* body);

// Names the header's buttons by their labels, now and after every rebuild of
// the header's form.
void nameHeroButtons(PageHero* hero, QHash<QString, QString> names);

// A product's name, left to right on one line with an ellipsis, over a small
// grey line, both at the cell's start edge.
void paintProductCell(QPainter& painter, const QRectF& cell, const QString& name,
                      const QString& detail, bool bold, Qt::LayoutDirection direction);
// A form's glyph of `glyph` pixels on a rounded tile of `tile` pixels at the
// cell's start edge.
void paintGlyphTile(QPainter& painter, const QRectF& cell, DosageForm form, qreal glyph, qreal tile,
                    Qt::LayoutDirection direction);

}  // namespace velora
