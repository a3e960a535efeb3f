#pragma once

#include "kit/layout/layout_clearing.h"

#include "kit/icon/pos_icon.h"
#include "kit/modal/modal_note.h"
#include "kit/modal/modal_text_field.h"
#include "kit/text/text_block.h"

#include <QColor>
#include <QString>
#include <QWidget>

class QVBoxLayout;

namespace velora {
class Ic;
}

namespace velora {

// The parts the shift screens share among themselves.
namespace shift_parts {

// A whole-dinar field: hint "0" (unless given), suffix "د.ع", figures left
// to right, Western digits, grouped while the pharmacy groups thousands.
ModalTextField* moneyField(const QString& objectName, const QString& hint = QStringLiteral("0"),
                           bool autofocus = false);

TextBlock* text(const QString& text, qreal size, const QColor& color, int weight = 500);

// A row of the label at the start and the amount at the end.
QWidget* figureRow(const QString& objectName, const QString& label, std::int64_t amount,
                   bool emphasised = false);

// A rounded box in a soft colour with an icon, a bold title and a line.
class IconNote : public QWidget {
public:
    IconNote(PosIcon icon, QWidget* parent = nullptr);
    void set(const QString& title, const QString& line, const QColor& ink, const QColor& fill);
    void setIcon(PosIcon icon);
    QString title() const;
    QString line() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Ic* m_icon;
    TextBlock* m_title;
    TextBlock* m_line;
    QColor m_fill;
};

}  // namespace shift_parts
}  // namespace velora
