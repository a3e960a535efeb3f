/*
 * Builds a row of optional icon, text column and optional end widget, and paints the rounded box
 * behind them. The constructor makes the children and hands the spacing to a display scale
 * handler; paintEvent() draws only the box. Both use the same inset, which keeps the text inside
 * the box. The style is held by pointer, so it must outlive the note.
 */
#include "kit/controls/note.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "kit/icon/ic.h"
#include "kit/layout/scale_hook.h"
#include "kit/style/kit_styles.h"
#include "kit/text/text_block.h"
#include "kit/theme/display_scale.h"
#include "kit/theme/rounded_box.h"

namespace velora {

Note::Note(QString text, const NoteStyle& style, Parts parts, QWidget* parent)
    : QWidget(parent), m_style(&style), m_inset(parts.inset) {
    setObjectName(parts.name);
    auto* row = new QHBoxLayout(this);
    if (parts.icon) {
        auto* icon = new Ic(*parts.icon, style.iconSide, style.ink, this);
        icon->setObjectName(parts.name + QStringLiteral("Icon"));
        row->addWidget(icon, 0, Qt::AlignTop);
    }
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    m_text = new TextBlock(std::move(text), parts.textStyle.value_or(style.text()), this);
    m_text->setObjectName(parts.name + QStringLiteral("Text"));
    column->addWidget(m_text);
    // The note becomes the parent and so deletes the widget with itself. The leading alignment
    // keeps it at its own width instead of the column's.
    if (parts.below) {
        parts.below->setParent(this);
        column->addWidget(parts.below, 0, Qt::AlignLeading);
    }
    // Only the column has a stretch, so spare width goes to the text.
    row->addLayout(column, 1);
    if (parts.after) {
        parts.after->setParent(this);
        row->addWidget(parts.after, 0, Qt::AlignVCenter);
    }
    onDisplayScale(this, [row, column, s = m_style, inset = m_inset] {
        // The inset lies outside the box and the padding inside it: an inset of 4 with a padH of
        // 12 puts the content 16 from the edge, 12 inside the box.
        row->setContentsMargins(dpMargins(inset.left() + s->padH, inset.top() + s->padV,
                                          inset.right() + s->padH, inset.bottom() + s->padV));
        row->setSpacing(dpi(s->gap));
        column->setSpacing(dpi(s->gap));
    });
}

QString Note::text() const {
    return m_text->text();
}

void Note::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRectF box = QRectF(rect()).adjusted(dp(m_inset.left()), dp(m_inset.top()),
                                               -dp(m_inset.right()), -dp(m_inset.bottom()));
    paintRoundedBox(painter, box, dp(m_style->radius), m_style->fill, m_style->border);
}

}  // namespace velora
