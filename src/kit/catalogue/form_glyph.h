#pragma once

#include <QByteArray>
#include <QColor>
#include <QPixmap>
#include <QWidget>

#include "domain/catalogue/dosage_form.h"

class QPainter;

namespace velora {

// The line drawing of a dosage form, square at `size` and tinted wholly in
// `color` (the colour replaces the drawing's black; parts drawn faint keep
// their faintness). Forms without a drawing of their own get a circle.
//
// Each form's SVG document is built on first use and kept for the rest of
// the run; rendered pixmaps are cached by form, size, colour and device pixel
// ratio.
class FormGlyph : public QWidget {
    Q_OBJECT
public:
    FormGlyph(DosageForm form, qreal size, QColor color, QWidget* parent = nullptr);

    DosageForm form() const { return m_form; }
    void setForm(DosageForm form);
    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    qreal glyphSize() const { return m_size; }

    // The body of the form's drawing (what stands inside the svg element).
    static QByteArray bodyFor(DosageForm form);
    // The whole document of the form (built once, then kept).
    static QByteArray documentFor(DosageForm form);
    static int cachedDocumentCount();
    static QPixmap pixmap(DosageForm form, qreal sidePx, const QColor& color,
                          qreal devicePixelRatio = 1.0);
    static void paint(QPainter& painter, const QRectF& rect, DosageForm form, const QColor& color);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    DosageForm m_form;
    qreal m_size;
    QColor m_color;
};

}  // namespace velora
