/*
 * Builds the card of one purchase line and refreshes it from two prepared views, `card` and `row`.
 * The constructor makes the widgets once, with the input boxes taken from a PurchaseLineBoxSet,
 * and ends in show(), which fills in texts, colours and visibility. Later changes arrive through
 * setLine(), which returns early when nothing differs, otherwise updates the box set and calls
 * show() again. Edits leave through the box set and do not touch the card's own m_line. The fields
 * sit in a grid widget that works out its own positions and its height for a given width.
 */
#include "features/purchasing/presentation/purchase_line_editor.h"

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

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QStyle>
#include <QVBoxLayout>

namespace velora {

// The fields of a line card, flowing from the start edge in rows of three
// (above 462 px) or two, 10 apart each way.
class PurchaseLineEditorGrid : public QWidget {
public:
    using QWidget::QWidget;

    // Fields flow in the order they are added. They are added before the grid is first shown, so
    // they appear together with it unless hidden explicitly.
    void add(QWidget* field) {
        field->setParent(this);
        m_fields.append(field);
    }
    int columns() const { return purchase_line_editor::columns(int(width() / dp(1))); }

    bool hasHeightForWidth() const override { return true; }
    // Measuring and placing share place(), so the height promised to the outer layout is the
    // height the fields really take.
    int heightForWidth(int width) const override { return place(width, false); }
    QSize sizeHint() const override { return {480, heightForWidth(480)}; }
    QSize minimumSizeHint() const override { return {200, heightForWidth(200)}; }

protected:
    void resizeEvent(QResizeEvent*) override { place(width(), true); }
    bool event(QEvent* e) override {
        // The grid has no QLayout, so Qt sends it this event when a field's size needs change, for
        // instance when a note appears. The outer layout is told to ask for the height again, and
        // the fields are placed at once because no resize follows if the grid's size stays the
        // same.
        if (e->type() == QEvent::LayoutRequest) {
            updateGeometry();
            place(width(), true);
        }
        return QWidget::event(e);
    }

private:
    // Lays the visible fields out row by row and returns the total height; geometry is set only
    // when `apply` is true. At scale 1 a width of 480 gives three columns of (480 - 20) / 3 = 153,
    // starting at 0, 163 and 326. The division rounds down, so a pixel or two may stay free at the
    // end.
    int place(int width, bool apply) const {
        // The switch is in logical pixels; the gaps scale with the display.
        const int n = purchase_line_editor::columns(int(width / dp(1)));
        const int gap = dpi(10);
        const int w = (width - gap * (n - 1)) / n;
        int column = 0, top = 0, rowHeight = 0;
        for (QWidget* field : m_fields) {
            // isHidden() and not isVisible(): before the card is on screen no field is visible,
            // and the height would come out as 0. A hidden field leaves no hole, the next one
            // takes its cell.
            if (field->isHidden())
                continue;
            const int h =
                field->hasHeightForWidth() ? field->heightForWidth(w) : field->sizeHint().height();
            if (apply) {
                const int x = column * (w + gap);
                const QRect box(x, top, w, h);
                // Mirrors the box for right-to-left: in a width of 480 the first field, 153 wide
                // at x 0, moves to x 327.
                field->setGeometry(QStyle::visualRect(layoutDirection(), rect(), box));
            }
            // The next row starts below the tallest field of this one; shorter fields keep their
            // own height at the top.
            rowHeight = std::max(rowHeight, h);
            if (++column == n) {
                column = 0;
                top += rowHeight + gap;
                rowHeight = 0;
            }
        }
        // A full last row has already added a gap below itself, which is taken off again. With
        // three columns and fields 56 high, three fields leave top at 66 and return 56; a fourth
        // returns 66 + 56 = 122. No visible field gives 0.
        return column == 0 ? std::max(0, top - gap) : top + rowHeight;
    }

    QList<QWidget*> m_fields;
};

namespace {

struct LineEditorField {
    QWidget* field;
    QVBoxLayout* column;
    TextBlock* label;
};

// A label above a box in one column. The column is handed back too, so that a note or the level
// switch can be added later; a null `box` leaves only the label.
LineEditorField lineEditorField(const QString& label, QWidget* box) {
    auto* field = new QWidget;
    auto* column = new QVBoxLayout(field);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(dpi(4));
    auto* text =
        new TextBlock(label, AppText::sans(11.5).withWeight(600).withColor(Roles::ink.soft));
    text->setSingleLine(true);
    column->addWidget(text);
    if (box)
        column->addWidget(box);
    return {field, column, text};
}

// Starts hidden and empty; showLineNote() reveals it once there is text.
TextBlock* lineEditorNote(QVBoxLayout* column, QColor colour) {
    auto* note = new TextBlock(QString(), AppText::sans(10.5).withWeight(600).withColor(colour));
    note->setSingleLine(true);
    note->hide();
    column->addWidget(note);
    return note;
}

}  // namespace

PurchaseLineEditor::PurchaseLineEditor(ProviderContainer& container, int index,
                                       const PurchaseDraftLine& line,
                                       const PurchaseLineEditorView& card,
                                       const PurchaseTableRowView& row,
                                       std::function<void()> onEnter, QWidget* parent)
    : QWidget(parent), m_container(container), m_line(line) {
    setObjectName(QStringLiteral("purchaseLineEditor"));
    // Made first, because the fields below take their boxes from it. Being a child of the card, it
    // goes when the card goes.
    m_boxes = new PurchaseLineBoxSet(container, this, index, line, std::move(onEnter));
    for (const LineBox which : purchase_line_boxes::kReadingOrder)
        m_boxes->box(which)->setBoxHeight(36);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(dpi(12), dpi(12), dpi(12), dpi(12));
    column->setSpacing(dpi(10));

    // The head row.
    auto* head = new QHBoxLayout;
    head->setSpacing(10);
    auto* product = new QVBoxLayout;
    product->setSpacing(3);
    m_name = new ProductName(line.productName, AppText::sans(14).withWeight(700), 2,
                             TextBlock::Align::end);
    m_name->setObjectName(QStringLiteral("lineEditorName"));
    product->addWidget(m_name);
    m_stock = new TextBlock(QString(), AppText::sans(11).withColor(Roles::ink.soft));
    m_stock->setMaxLines(2);
    product->addWidget(m_stock);
    m_duplicate =
        new TextBlock(QString(), AppText::sans(11).withWeight(700).withColor(T::orangeDeep));
    m_duplicate->setMaxLines(2);
    m_duplicate->hide();
    product->addWidget(m_duplicate);
    // The callback reads m_boxes at the click, so the modal opens on the line the set holds at
    // that moment.
    m_chip = new LineExtrasChip(line, [this] { m_boxes->editExtras(); });
    m_chip->setTip(QStringLiteral("مجاناً وخصم المادة (F4)"));
    product->addWidget(m_chip, 0, Qt::AlignLeading);
    head->addLayout(product, 1);
    auto* totals = new QVBoxLayout;
    totals->setSpacing(2);
    m_value = new TextBlock(QString(), AppText::mono(18).withColor(Roles::ink.base));
    m_value->setObjectName(QStringLiteral("lineEditorValue"));
    m_value->setSingleLine(true);
    m_value->setAlign(TextBlock::Align::end);
    totals->addWidget(m_value);
    m_units = new TextBlock(QString(), AppText::sans(11).withColor(Roles::ink.soft));
    m_units->setSingleLine(true);
    m_units->setAlign(TextBlock::Align::end);
    totals->addWidget(m_units);
    auto* margin = new QHBoxLayout;
    margin->setSpacing(6);
    m_margin = new TextBlock(QString(), AppText::sans(11).withWeight(700));
    m_margin->setSingleLine(true);
    m_margin->setObjectName(QStringLiteral("lineEditorMargin"));
    margin->addWidget(m_margin);
    m_profit = new TextBlock(QString(), AppText::mono(11));
    m_profit->setSingleLine(true);
    margin->addWidget(m_profit);
    totals->addLayout(margin);
    totals->addStretch(1);
    head->addLayout(totals);
    m_remove = new HoverButton([this] { m_boxes->remove(); });
    m_remove->setObjectName(QStringLiteral("lineEditorRemove"));
    m_remove->setTip(QStringLiteral("حذف المادة"));
    m_remove->setFixedSize(dpi(30), dpi(30));
    m_remove->setPainter([](QPainter& p, const QRectF& r, const HoverButton::Look& look) {
        p.setRenderHint(QPainter::Antialiasing);
        if (look.hover > 0)
            paintRoundedBox(p, r, dp(8), Roles::warn.soft, Roles::none());
        Ic::paint(p, QRectF(r.center() - QPointF(dp(8), dp(8)), QSizeF(dp(16), dp(16))),
                  PosIcon::close, look.hovered ? Roles::warn.base : Roles::ink.soft);
    });
    head->addWidget(m_remove, 0, Qt::AlignTop);
    column->addLayout(head);

    // The field grid.
    m_grid = new PurchaseLineEditorGrid;
    m_grid->setObjectName(QStringLiteral("lineEditorGrid"));
    m_grid->add(lineEditorField(QStringLiteral("رقم الدفعة"), m_boxes->box(LineBox::batch)).field);
    m_boxes->box(LineBox::batch)->setHint(QStringLiteral("B-2231"));
    const auto expiry = lineEditorField(QStringLiteral("الانتهاء"), m_boxes->box(LineBox::expiry));
    m_expiryLabel = expiry.label;
    m_grid->add(expiry.field);
    m_grid->add(lineEditorField(QStringLiteral("الكمية"), m_boxes->box(LineBox::qty)).field);
    const auto loose = lineEditorField(QString(), m_boxes->box(LineBox::loose));
    // Replaces the "+0" set by the box set, since here the plus sign stands in the label.
    m_boxes->box(LineBox::loose)->setHint(QStringLiteral("0"));
    m_looseField = loose.field;
    m_looseLabel = loose.label;
    m_grid->add(m_looseField);
    // No box yet: the switch depends on the line's pack and is put in by show().
    const auto level = lineEditorField(QStringLiteral("التعبئة"), nullptr);
    m_levelField = level.field;
    m_levelColumn = level.column;
    m_levelNote = lineEditorNote(level.column, Roles::ink.soft);
    m_grid->add(m_levelField);
    const auto cost = lineEditorField(QString(), m_boxes->box(LineBox::cost));
    m_costLabel = cost.label;
    m_costNote = lineEditorNote(cost.column, Roles::accent.base);
    m_grid->add(cost.field);
    const auto price = lineEditorField(QString(), m_boxes->box(LineBox::price));
    m_priceLabel = price.label;
    m_priceNote = lineEditorNote(price.column, T::green);
    m_grid->add(price.field);
    column->addWidget(m_grid);

    // The free-goods note.
    m_bonus = new QWidget;
    m_bonus->setObjectName(QStringLiteral("lineEditorBonus"));
    auto* bonus = new QHBoxLayout(m_bonus);
    bonus->setContentsMargins(dpi(10), dpi(8), dpi(10), dpi(8));
    bonus->setSpacing(dpi(8));
    bonus->addWidget(new Ic(PosIcon::check, 14, T::greenDark), 0, Qt::AlignTop);
    m_bonusText = new TextBlock(QString(), AppText::sans(11.5).withColor(T::greenDark));
    m_bonusText->setMaxLines(3);
    bonus->addWidget(m_bonusText, 1);
    // A plain QWidget paints its palette's window colour only with this on; without it the green
    // ground would be missing.
    m_bonus->setAutoFillBackground(true);
    QPalette palette = m_bonus->palette();
    palette.setColor(QPalette::Window, T::greenSoft);
    m_bonus->setPalette(palette);
    m_bonus->hide();
    column->addWidget(m_bonus);

    // Comes last because show() writes to nearly all the widgets made above.
    show(card, row);
}

int PurchaseLineEditor::gridColumns() const {
    return m_grid->columns();
}

void PurchaseLineEditor::setLine(int index, const PurchaseDraftLine& line,
                                 const PurchaseLineEditorView& card,
                                 const PurchaseTableRowView& row) {
    // An edit of one line brings every card its line again: the others are
    // left as they are, so that only the edited card is laid out anew.
    if (index == m_boxes->index() && line == m_line && m_shown && m_shown->first == card &&
        m_shown->second == row)
        return;
    // Worked out before m_line is overwritten, as it needs the old pack and level.
    const bool levelChanged = line.pack != m_line.pack || line.level != m_line.level;
    m_line = line;
    m_boxes->setLine(index, line);
    if (m_name->text() != line.productName)
        m_name->setText(line.productName);
    // The switch takes its pack and level when it is built, so a change drops it and show() builds
    // another. This may run inside the switch's own onChanged, hence deleteLater(); hiding it
    // first keeps the old one from showing until then. The null pointer is what makes show() build
    // again.
    if (levelChanged && m_level) {
        m_level->hide();
        m_level->deleteLater();
        m_level = nullptr;
    }
    show(card, row);
}

// Puts both views on the card. It also reads m_line, for the chip and the switch, so m_line must
// be set before the call.
void PurchaseLineEditor::show(const PurchaseLineEditorView& card, const PurchaseTableRowView& row) {
    m_shown.emplace(card, row);
    m_expired = card.expired;
    m_stock->setText(row.stockText);
    showLineNote(m_duplicate, row.duplicateNote);
    m_chip->setLine(m_line);
    m_value->setText(card.valueText);
    m_units->setText(card.unitsText);
    // Margin and profit are shown only as a pair; if either is missing, a dash in soft ink stands
    // for both and the profit is hidden.
    if (card.marginText && card.profitText) {
        auto tone = [](Tone t) {
            return t == Tone::ok ? T::green : t == Tone::accent ? Roles::accent.base : T::danger;
        };
        m_margin->setText(*card.marginText);
        m_margin->setStyle(AppText::sans(11).withWeight(700).withColor(tone(row.marginTone)));
        m_profit->setText(*card.profitText);
        m_profit->setStyle(AppText::mono(11).withColor(tone(row.profitTone)));
        m_profit->show();
    } else {
        m_margin->setText(QStringLiteral("الربح —"));
        m_margin->setStyle(AppText::sans(11).withWeight(700).withColor(Roles::ink.soft));
        m_profit->hide();
    }
    m_looseField->setVisible(row.showLoose);
    m_looseLabel->setText(QStringLiteral("+ ") + row.looseLabel);
    m_levelField->setVisible(row.showLevel);
    // Built only if there is none, so repeated calls keep the same switch. A line without a pack
    // gets none.
    if (!m_level && row.showLevel && m_line.pack) {
        UnitSwitch::Options options;
        options.pack = *m_line.pack;
        options.level = m_line.level;
        options.allowed = {PackLevel::box, PackLevel::strip};
        options.expand = true;
        options.onChanged = [this](PackLevel level) { m_boxes->setLevel(level); };
        m_level = new UnitSwitch(std::move(options));
        m_level->setObjectName(QStringLiteral("lineEditorLevel"));
        m_level->setFixedHeight(dpi(36));
        // Index 1 lies between the label at 0 and the note, which moves down to 2.
        m_levelColumn->insertWidget(1, m_level);
    }
    showLineNote(m_levelNote, row.levelNote);
    m_expiryLabel->setStyle(AppText::sans(11.5).withWeight(600).withColor(
        card.expiryWarning ? T::orangeDeep : Roles::ink.soft));
    m_boxes->box(LineBox::expiry)
        ->setTint(card.expiryWarning ? PurchaseLineBox::Tint::warning
                                     : PurchaseLineBox::Tint::plain);
    m_costLabel->setText(card.costLabel);
    showLineNote(m_costNote, card.costNote);
    m_priceLabel->setText(card.priceLabel);
    m_boxes->box(LineBox::price)->setHint(card.priceHint);
    showLineNote(m_priceNote, card.priceNote);
    m_priceNote->setStyle(
        AppText::sans(10.5).withWeight(600).withColor(card.priceUp ? T::green : T::danger));
    m_bonus->setVisible(card.bonusNote.has_value());
    m_bonusText->setText(card.bonusNote.value_or(QString()));
    // Fields and notes may just have appeared or gone, so the grid's height for its width has to
    // be asked for again.
    m_grid->updateGeometry();
    // The border colour depends on m_expired, which no child widget repaints.
    update();
}

void PurchaseLineEditor::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in on each side, so the border stays inside the widget: 400 by 300 is drawn as
    // 399 by 299. An expired line gets the warning colour.
    paintRoundedBox(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), dp(14), Roles::surface.base,
                    m_expired ? Roles::warn.base : Roles::surface.strong);
}

}  // namespace velora
