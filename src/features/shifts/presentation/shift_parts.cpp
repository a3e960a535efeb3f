/*
 * Builds the labels, amount fields, figure rows and note boxes that shift screens are put together
 * from. The free functions return new widgets without a parent, so the caller must put them in a
 * layout or otherwise own them. text() is the common label maker, used by both figureRow() and
 * IconNote. An IconNote is laid out once by its constructor with blank labels; set() then supplies
 * the words and colours, and paintEvent() draws the fill it stored.
 */
#include "features/shifts/presentation/shift_parts.h"

#include "domain/common/iqd.h"
#include "kit/icon/ic.h"
#include "kit/theme/app_text.h"
#include "kit/theme/colour_roles.h"
#include "kit/theme/display_scale.h"

#include <QHBoxLayout>
#include <QLayoutItem>
#include <QPainter>
#include <QVBoxLayout>

namespace velora::shift_parts {

ModalTextField* moneyField(const QString& objectName, const QString& hint, bool autofocus) {
    ModalTextFieldOptions options;
    options.hint = hint;
    options.suffix = QStringLiteral("د.ع");
    options.mono = true;
    options.ltr = true;
    options.grouped = true;
    // An input method hint guides the on-screen keyboard; by itself it does not reject letters
    // typed on a physical one.
    options.keyboardType = Qt::ImhDigitsOnly;
    options.autofocus = autofocus;
    auto* field = new ModalTextField(options);
    field->setObjectName(objectName);
    field->edit()->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return field;
}

TextBlock* text(const QString& value, qreal size, const QColor& color, int weight) {
    return new TextBlock(
        value, AppText::sans(size).withColor(color).withWeight(weight).withLineHeight(1.6));
}

QWidget* figureRow(const QString& objectName, const QString& label, std::int64_t amount,
                   bool emphasised) {
    auto* row = new QWidget;
    row->setObjectName(objectName);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, dpi(3), 0, dpi(3));
    // The stretch of 1 gives the label all the spare width, which pushes the amount to the far
    // end.
    layout->addWidget(
        text(label, emphasised ? 14.5 : 13, emphasised ? T::ink : T::muted, emphasised ? 800 : 600),
        1);
    auto* value = new TextBlock(
        Iqd::format(amount),
        AppText::mono(emphasised ? 17 : 13.5).withColor(T::ink).withWeight(emphasised ? 800 : 700));
    // The amount can be found by its own name: a row named "cash" holds a "cashValue".
    value->setObjectName(objectName + QStringLiteral("Value"));
    value->setLtr(true);
    value->setSingleLine(true);
    layout->addWidget(value);
    return row;
}

IconNote::IconNote(PosIcon icon, QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(dpi(14), dpi(12), dpi(14), dpi(12));
    layout->setSpacing(dpi(12));
    m_icon = new Ic(icon, 22);
    layout->addWidget(m_icon, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(dpi(2));
    m_title = text({}, 14, T::ink, 800);
    m_title->setObjectName(QStringLiteral("noteTitle"));
    m_line = text({}, 12.5, T::muted, 500);
    m_line->setObjectName(QStringLiteral("noteLine"));
    column->addWidget(m_title);
    column->addWidget(m_line);
    layout->addLayout(column, 1);
}

void IconNote::set(const QString& title, const QString& line, const QColor& ink,
                   const QColor& fill) {
    m_title->setText(title);
    // Recolours a copy of the current style, so the size 14 and weight 800 from the constructor
    // survive repeated calls.
    m_title->setStyle(m_title->style().withColor(ink));
    m_line->setText(line);
    // A hidden label takes no room in the layout, so a note without a line shrinks to its title.
    m_line->setVisible(!line.isEmpty());
    m_icon->setColor(ink);
    m_fill = fill;
    // The fill is painted by this widget and not by its children, so a new colour needs its own
    // repaint.
    update();
}

void IconNote::setIcon(PosIcon icon) {
    m_icon->setIcon(icon);
}

QString IconNote::title() const {
    return m_title->text();
}
QString IconNote::line() const {
    return m_line->text();
}

void IconNote::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(m_fill);
    p.drawRoundedRect(QRectF(rect()), dp(12), dp(12));
}

}  // namespace velora::shift_parts
