/*
 * Lays out one purchase line as a wide row of editable boxes and computed texts, and a heading
 * band cut to the same column widths. Edits leave through the PurchaseLineBoxSet, and the row is
 * given its line and view again through setLine(). That method returns at once when nothing
 * differs; otherwise it stores the line, hands it to the boxes and ends in show(), which fills the
 * texts and tints. show() builds the pack switch from the stored line, so the line has to be
 * stored before show() runs.
 */
#include "features/purchasing/presentation/purchase_table_row.h"

#include "features/purchasing/presentation/line_extras_chip.h"
#include "features/purchasing/presentation/purchase_line_box.h"
#include "features/purchasing/presentation/purchase_line_box_set.h"
#include "kit/catalogue/product_name.h"
#include "kit/catalogue/unit_switch.h"
#include "kit/controls/hover_button.h"
#include "kit/icon/ic.h"
#include "kit/text/text_block.h"
#include "kit/theme/app_text.h"
#include "kit/theme/colour_roles.h"
#include "kit/theme/display_scale.h"
#include "kit/theme/rounded_box.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace velora {

namespace {

// Unscaled, like the column widths; dpi() is applied where it is used. In a row 1000 wide the
// padding takes 16, the ten gaps of 4 take 40 and the fixed columns 690, which leaves 1000 - 16 -
// 40 - 690 = 254 for the product.
constexpr int kPurchaseRowPadding = 8;

// There is no default case, so a compiler that checks enum switches can point out a Tone added
// later. plain and warn both fall out of the switch to the base ink.
QColor purchaseRowTone(Tone tone) {
    switch (tone) {
        case Tone::ok:
            return T::green;
        case Tone::accent:
            return Roles::accent.base;
        case Tone::danger:
            return T::danger;
        case Tone::muted:
            return Roles::ink.soft;
        case Tone::plain:
        case Tone::warn:
            break;
    }
    return Roles::ink.base;
}

// Makes a note that starts empty and hidden, so it takes no room in its column until show() passes
// its text to showLineNote(). The name must be Latin-1, since it becomes the object name through
// fromLatin1().
TextBlock* purchaseRowNote(const char* name, TextStyle style, QVBoxLayout* into) {
    auto* note = new TextBlock(QString(), std::move(style));
    note->setObjectName(QString::fromLatin1(name));
    note->setAlign(TextBlock::Align::center);
    note->setMaxLines(2);
    note->hide();
    into->addWidget(note);
    return note;
}

// A column of the row: fixed width (none for the product), its parts stacked
// from the top.
QVBoxLayout* purchaseRowCell(QHBoxLayout* row, int width, QWidget** out = nullptr) {
    auto* cell = new QWidget;
    auto* column = new QVBoxLayout(cell);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(dpi(3));
    if (width > 0)
        cell->setFixedWidth(dpi(width));
    // Stretch 1 goes to the column without a width, so it alone takes up the space left over. Top
    // alignment keeps a short cell at the top of the row when a neighbour has notes under its box.
    row->addWidget(cell, width > 0 ? 0 : 1, Qt::AlignTop);
    if (out)
        *out = cell;
    return column;
}

}  // namespace

PurchaseTableHeader::PurchaseTableHeader(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("purchaseTableHeader"));
    // Paired by index with purchase_table::kColumnWidths, whose length drives the loop below: a
    // column added or moved there needs the same change here. The two empty headings stand over
    // the icon tile and the delete button.
    static const char16_t* const headings[] = {u"",           u"المادة",   u"العدد",    u"التعبئة",
                                               u"سعر المفرد", u"الإجمالي", u"الانتهاء", u"الدفعة",
                                               u"سعر البيع",  u"الربح",    u""};
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(dpi(kPurchaseRowPadding + 1), dpi(7), dpi(kPurchaseRowPadding + 1),
                            dpi(8));
    row->setSpacing(dpi(purchase_table::kColumnGap));
    for (int i = 0; i < int(std::size(purchase_table::kColumnWidths)); ++i) {
        auto* heading =
            new TextBlock(QString::fromUtf16(headings[i]),
                          AppText::sans(11).withWeight(700).withColor(Roles::accent.strong));
        heading->setSingleLine(true);
        heading->setAlign(i == 1 ? TextBlock::Align::start : TextBlock::Align::center);
        const int width = purchase_table::kColumnWidths[i];
        if (width > 0)
            heading->setFixedWidth(dpi(width));
        row->addWidget(heading, width > 0 ? 0 : 1);
    }
}

void PurchaseTableHeader::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Roles::accent.soft);
    p.fillRect(QRect(0, height() - dpi(2), width(), dpi(2)), Roles::accentMint);
}

PurchaseTableRow::PurchaseTableRow(ProviderContainer& container, int index,
                                   const PurchaseDraftLine& line, const PurchaseTableRowView& view,
                                   std::function<void()> onEnter, QWidget* parent)
    : QWidget(parent), m_container(container), m_line(line) {
    setObjectName(QStringLiteral("purchaseTableRow"));
    // Has to exist before the columns are filled, because the cells below take their boxes from
    // it. onEnter is moved away here and must not be used later in the constructor.
    m_boxes = new PurchaseLineBoxSet(container, this, index, line, std::move(onEnter));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(dpi(kPurchaseRowPadding), dpi(kPurchaseRowPadding),
                            dpi(kPurchaseRowPadding), dpi(kPurchaseRowPadding));
    row->setSpacing(dpi(purchase_table::kColumnGap));
    const int* widths = purchase_table::kColumnWidths;

    // 1. The icon tile.
    auto* tile = new Ic(PosIcon::buy, 16, Roles::accent.strong);
    tile->setObjectName(QStringLiteral("purchaseRowTile"));
    tile->setFixedSize(dpi(widths[0]), dpi(widths[0]));
    row->addWidget(tile, 0, Qt::AlignTop);

    // 2. The product.
    QVBoxLayout* product = purchaseRowCell(row, widths[1]);
    m_name = new ProductName(line.productName, AppText::sans(13).withWeight(700), 4,
                             TextBlock::Align::end);
    m_name->setObjectName(QStringLiteral("purchaseRowName"));
    product->addWidget(m_name);
    m_stock = new TextBlock(QString(), AppText::sans(11).withColor(Roles::ink.soft));
    m_stock->setObjectName(QStringLiteral("purchaseRowStock"));
    // The product column is what the fixed columns leave: the stock wraps
    // rather than lose its figure.
    m_stock->setMaxLines(2);
    product->addWidget(m_stock);
    m_duplicate =
        new TextBlock(QString(), AppText::sans(11).withWeight(700).withColor(T::orangeDeep));
    m_duplicate->setObjectName(QStringLiteral("purchaseRowDuplicate"));
    m_duplicate->setMaxLines(2);
    m_duplicate->hide();
    product->addWidget(m_duplicate);
    // The click looks up m_boxes when it happens, so the chip needs no index of its own and
    // follows the row when setLine() gives it another one.
    m_chip = new LineExtrasChip(line, [this] { m_boxes->editExtras(); });
    m_chip->setTip(QStringLiteral("مجاناً وخصم المادة (F4)"));
    product->addWidget(m_chip, 0, Qt::AlignLeading);

    // 3. The quantity, and the loose pieces of opening stock.
    QVBoxLayout* qty = purchaseRowCell(row, widths[2]);
    qty->addWidget(m_boxes->box(LineBox::qty));
    qty->addWidget(m_boxes->box(LineBox::loose));
    m_looseLabel = purchaseRowNote("purchaseRowLooseLabel",
                                   AppText::sans(10.5).withColor(Roles::ink.soft), qty);
    m_free = purchaseRowNote("purchaseRowFree",
                             AppText::sans(10.5).withWeight(700).withColor(T::greenDark), qty);

    // 4. The pack level.
    m_levelCell = purchaseRowCell(row, widths[3]);
    m_levelNote = purchaseRowNote("purchaseRowLevelNote",
                                  AppText::sans(10.5).withColor(Roles::ink.soft), m_levelCell);

    // 5. The unit cost.
    QVBoxLayout* cost = purchaseRowCell(row, widths[4]);
    cost->addWidget(m_boxes->box(LineBox::cost));
    m_costNote = purchaseRowNote("purchaseRowCostNote",
                                 AppText::sans(10.5).withColor(Roles::accent.base), cost);

    // 6. The line value.
    QVBoxLayout* value = purchaseRowCell(row, widths[5]);
    m_value = new TextBlock(QString(), AppText::mono(13).withColor(Roles::accent.base));
    m_value->setObjectName(QStringLiteral("purchaseRowValue"));
    m_value->setSingleLine(true);
    m_value->setAlign(TextBlock::Align::center);
    // This column has no box, only text: the space moves the figure down from the top edge where
    // the boxes of the other columns start.
    value->addSpacing(dpi(7));
    value->addWidget(m_value);

    // 7. The expiry, 8. the batch.
    purchaseRowCell(row, widths[6])->addWidget(m_boxes->box(LineBox::expiry));
    purchaseRowCell(row, widths[7])->addWidget(m_boxes->box(LineBox::batch));

    // 9. The selling price.
    QVBoxLayout* price = purchaseRowCell(row, widths[8]);
    price->addWidget(m_boxes->box(LineBox::price));
    m_priceUnit = purchaseRowNote("purchaseRowPriceUnit",
                                  AppText::sans(10.5).withColor(Roles::ink.soft), price);
    m_priceNote =
        purchaseRowNote("purchaseRowPriceNote", AppText::sans(10.5).withWeight(700), price);

    // 10. The profit.
    QVBoxLayout* profit = purchaseRowCell(row, widths[9]);
    m_profit = purchaseRowNote("purchaseRowProfit", AppText::mono(12), profit);
    m_margin = purchaseRowNote("purchaseRowMargin", AppText::sans(10.5).withWeight(600), profit);
    // purchaseRowNote() appends to the column, so the space is inserted at index 0 afterwards to
    // come before both notes. It is the same 7 as above the line value, which starts the two
    // figures at the same height.
    profit->insertSpacing(0, dpi(7));

    // 11. Delete.
    m_delete = new HoverButton([this] { m_boxes->remove(); });
    m_delete->setObjectName(QStringLiteral("purchaseRowDelete"));
    m_delete->setTip(QStringLiteral("حذف المادة"));
    m_delete->setFixedSize(dpi(widths[10]), dpi(widths[10]));
    // The background follows the numeric hover amount and is drawn while it is above 0, whereas
    // the cross takes its colour from the plain hovered flag. The cross is centred by starting 8
    // up and 8 left of the middle for a size of 16.
    m_delete->setPainter([](QPainter& p, const QRectF& r, const HoverButton::Look& look) {
        p.setRenderHint(QPainter::Antialiasing);
        if (look.hover > 0)
            paintRoundedBox(p, r, dp(8), Roles::warn.soft, Roles::none());
        Ic::paint(p, QRectF(r.center() - QPointF(dp(8), dp(8)), QSizeF(dp(16), dp(16))),
                  PosIcon::close, look.hovered ? Roles::warn.base : Roles::ink.soft);
    });
    row->addWidget(m_delete, 0, Qt::AlignTop);

    // Comes last because show() reaches into nearly every widget made above. m_shown is still
    // empty here, so it differs from any view and the first call fills in everything.
    show(view);
}

// Brings the row to a new position, line or view. The early return also checks that the switch's
// visibility agrees with the view; it asks isHidden(), which tells what was set on the switch
// itself, while isVisible() would also be false whenever a parent is not on screen.
void PurchaseTableRow::setLine(int index, const PurchaseDraftLine& line,
                               const PurchaseTableRowView& view) {
    // An edit of one line brings every row its line again: the others are
    // left as they are, so that only the edited row is laid out anew.
    if (index == m_boxes->index() && m_shown == view && line == m_line &&
        (!m_level || !m_level->isHidden() == view.showLevel))
        return;
    // Compared before m_line is overwritten; afterwards both sides would be the same and a switch
    // with the old pack or level would stay.
    const bool levelChanged = line.pack != m_line.pack || line.level != m_line.level;
    m_line = line;
    m_boxes->setLine(index, line);
    if (m_name->text() != line.productName)
        m_name->setText(line.productName);
    if (levelChanged)
        rebuildLevel();
    show(view);
}

// Only drops the switch; show() builds the new one, if the view still wants it. deleteLater()
// keeps the object alive until control is back in the event loop, in case the switch's own
// onChanged led here. Hiding it takes it out of the layout meanwhile, so old and new never share
// the cell.
void PurchaseTableRow::rebuildLevel() {
    if (m_level) {
        m_level->deleteLater();
        m_level->hide();
        m_level = nullptr;
    }
}

void PurchaseTableRow::show(const PurchaseTableRowView& view) {
    // The pack is tested here because it is dereferenced just below: a line without one gets no
    // switch even when the view asks for it. An existing switch is kept and only shown or hidden.
    if (!m_level && view.showLevel && m_line.pack) {
        UnitSwitch::Options options;
        options.pack = *m_line.pack;
        options.level = m_line.level;
        options.allowed = {PackLevel::box, PackLevel::strip};
        options.expand = true;
        options.onChanged = [this](PackLevel level) { m_boxes->setLevel(level); };
        m_level = new UnitSwitch(std::move(options));
        m_level->setObjectName(QStringLiteral("purchaseRowLevel"));
        m_levelCell->insertWidget(0, m_level);
    }
    if (m_level)
        m_level->setVisible(view.showLevel);
    // Stands after the switch handling on purpose: rebuildLevel() may have dropped the switch
    // while the view stayed equal, and returning earlier would leave the cell without one.
    if (m_shown == view)
        return;
    m_shown = view;
    m_stock->setText(view.stockText);
    showLineNote(m_duplicate, view.duplicateNote);
    m_chip->setLine(m_line);
    m_boxes->box(LineBox::loose)->setVisible(view.showLoose);
    // looseLabel is a plain text in the view, so it is turned into an empty optional when the
    // loose box is hidden; otherwise the label could stand without its box.
    showLineNote(m_looseLabel,
                 view.showLoose ? std::optional<QString>(view.looseLabel) : std::nullopt);
    showLineNote(m_free, view.freeText);
    showLineNote(m_levelNote, view.levelNote);
    showLineNote(m_costNote, view.costNote);
    m_value->setText(view.valueText);
    m_boxes->box(LineBox::expiry)
        ->setTint(view.expiryWarning ? PurchaseLineBox::Tint::warning
                                     : PurchaseLineBox::Tint::plain);
    m_boxes->box(LineBox::batch)
        ->setTint(view.batchWarning ? PurchaseLineBox::Tint::warning
                                    : PurchaseLineBox::Tint::plain);
    PurchaseLineBox* price = m_boxes->box(LineBox::price);
    price->setTint(view.priceChanged ? PurchaseLineBox::Tint::changed
                                     : PurchaseLineBox::Tint::accent);
    price->setHint(view.priceHint);
    showLineNote(m_priceUnit, view.priceUnit);
    showLineNote(m_priceNote, view.priceNote);
    // Size and weight are given again because the whole style is handed over, not just the colour.
    // A price that did not go up gets the danger colour.
    m_priceNote->setStyle(
        AppText::sans(10.5).withWeight(700).withColor(view.priceUp ? T::green : T::danger));
    showLineNote(m_profit, view.profitText);
    // The colour depends on the view, so the style is set here and not only at construction.
    // Profit and margin each have their own tone and can differ in colour.
    m_profit->setStyle(AppText::mono(12).withColor(purchaseRowTone(view.profitTone)));
    showLineNote(m_margin, view.marginText);
    m_margin->setStyle(
        AppText::sans(10.5).withWeight(600).withColor(purchaseRowTone(view.marginTone)));
}

void PurchaseTableRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel is taken off each side so that a one-pixel outline centred on the edge stays
    // inside the widget: a width of 800 is drawn from 0.5 to 799.5.
    paintRoundedBox(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), dp(12), Roles::surface.base,
                    Roles::surface.strong);
}

}  // namespace velora
