/*
 * Shows a count above a word for the stock level, both taken from the item once at construction.
 * sizeHint() and paintEvent() shape the two texts with the same styles, so the room measured is
 * the room the drawing needs.
 */
#include "kit/catalogue/stock_chip.h"

#include <QPainter>

#include <cmath>

#include "kit/catalogue/catalogue_look.h"
#include "kit/text/shaped_text.h"
#include "kit/theme/app_text.h"
#include "kit/theme/display_scale.h"

namespace velora {

namespace {
TextStyle stockChipCountStyle(const QColor& ink) {
    return AppText::mono(12.5).withColor(ink);
}
TextStyle wordStyle(const QColor& ink) {
    return AppText::sans(10).withWeight(700).withColor(ink);
}
}  // namespace

// The item is only read here and not kept, so a chip does not follow later changes to it.
StockChip::StockChip(const PickerItem& item, bool compact, QWidget* parent)
    : QWidget(parent),
      m_count(picker_text::stockCount(item)),
      m_word(stock_level::label(item.level)),
      m_level(item.level),
      m_compact(compact) {
    setObjectName(QStringLiteral("stockChip"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize StockChip::sizeHint() const {
    // The ink has no effect on the size; it is fetched only because the text styles take a colour.
    const QColor ink = catalogue_look::chipLook(m_level).ink;
    const auto count = ShapedText::shape(m_count, stockChipCountStyle(ink),
                                         {.singleLine = true, .direction = Qt::LeftToRight});
    const auto word = ShapedText::shape(m_word, wordStyle(ink), {.singleLine = true});
    // The wider text decides, with 6 of padding on each side, down to a minimum. At scale 1 texts
    // of 30 and 38 give 50, which a full chip raises to 52 and a compact one keeps.
    const qreal w = std::max({count.width(), word.width()}) + dp(12);
    const qreal minW = dp(m_compact ? 46 : 52);
    return {static_cast<int>(std::ceil(std::max(w, minW))),
            static_cast<int>(std::ceil(count.height() + word.height() + dp(6)))};
}

void StockChip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto look = catalogue_look::chipLook(m_level);
    painter.setPen(Qt::NoPen);
    painter.setBrush(look.fill);
    painter.drawRoundedRect(QRectF(rect()), dp(9), dp(9));
    // Left to right is forced so that the parts of a pack count keep their order on right-to-left
    // screens; the word below follows its own direction.
    const auto count = ShapedText::shape(m_count, stockChipCountStyle(look.ink),
                                         {.singleLine = true, .direction = Qt::LeftToRight});
    const auto word = ShapedText::shape(m_word, wordStyle(look.ink), {.singleLine = true});
    // Centres the two lines as one block. At the hinted height this leaves about 3 above and
    // below, half of the 6 added in sizeHint().
    const qreal top = (height() - count.height() - word.height()) / 2;
    count.draw(painter, QRectF(0, top, width(), count.height()), Qt::AlignHCenter);
    word.draw(painter, QRectF(0, top + count.height(), width(), word.height()), Qt::AlignHCenter);
}

}  // namespace velora
