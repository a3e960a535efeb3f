/*
 * Draws the cart panel and passes what the person does in it to a CartPanelViewHolder. The
 * constructor builds the lasting frame once: the scrolling list, the two money fields and the
 * empty layouts around them. After that, show() empties and refills those layouts whenever the
 * holder reports a change or the window layout does. The money fields stay outside the rebuilt
 * parts, so a rebuild does not destroy the field being typed in; their text is written separately.
 * Taps go to the holder, whose changed signal leads back to show().
 */
#include "features/sell/presentation/cart_panel.h"

#include "core/providers/provider_container.h"
#include "domain/common/digits.h"
#include "domain/common/iqd.h"
#include "domain/common/text_input_formatters.h"
#include "features/sell/application/cart_providers.h"
#include "features/sell/presentation/confirm_close_bill.h"
#include "features/sell/presentation/customer_picker.h"
#include "features/sell/presentation/discount_modal.h"
#include "features/sell/presentation/rebuild_parts.h"
#include "features/sell/presentation/submit_sale_action.h"
#include "kit/catalogue/dispense_badges.h"
#include "kit/catalogue/form_glyph.h"
#include "kit/catalogue/unit_switch.h"
#include "kit/controls/dashed_rule.h"
#include "kit/controls/hover_button.h"
#include "kit/icon/ic.h"
#include "kit/input/formatted_line_edit.h"
#include "kit/overlay/snack_bar_clearance.h"
#include "kit/page/layout_watch_p.h"
#include "kit/page/page_button.h"
#include "kit/page/page_chip.h"
#include "kit/text/text_block.h"
#include "kit/theme/colour_roles.h"
#include "kit/theme/display_scale.h"
#include "kit/theme/rounded_box.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

namespace velora {

namespace {

// Digits only, after the Arabic-Indic ones were turned western.
TextEditValue cartPanelDigitsOnly(const TextEditValue&, const TextEditValue& value) {
    TextEditValue out = value;
    QString digits;
    int caret = 0;
    for (int i = 0; i < value.text.size(); ++i) {
        const QChar c = value.text.at(i);
        // QChar::isDigit accepts the digits of every script, so the second test keeps ASCII ones
        // only. Arabic-Indic digits would be dropped here, which is why the western conversion has
        // to run before this formatter.
        if (c.isDigit() && c.unicode() < 0x80) {
            digits.append(c);
            // The caret moves to just after the digits kept before it. In "1,234" with the caret
            // at index 3, the digits 1 and 2 lie before it, so it lands at 2 in "1234". A
            // selection collapses to its end.
            if (i < value.selectionEnd)
                ++caret;
        }
    }
    out.text = digits;
    out.selectionStart = out.selectionEnd = caret;
    return out;
}

// The order of the formatters matters. Digits are made western first, or the ASCII filter would
// discard them; grouping comes last, or the filter would strip the separators it puts in.
FormattedLineEdit* cartPanelMoneyEdit(const QString& name, QWidget* parent) {
    auto* edit =
        new FormattedLineEdit({WesternDigits(), cartPanelDigitsOnly, GroupThousands()}, parent);
    edit->setObjectName(name);
    edit->setLayoutDirection(Qt::LeftToRight);
    edit->setInputMethodHints(Qt::ImhDigitsOnly);
    edit->setMinimumHeight(34);
    return edit;
}

// Builds one label and figure line. The label takes the spare width and pushes the figure to the
// far end, and the figure runs left to right inside the right-to-left panel. The row is returned
// without a parent, so the caller must add it to a layout that takes it over.
QWidget* cartPanelRow(const QString& label, const QString& value, const QColor& valueColour,
                      const QString& name) {
    auto* row = new QWidget;
    row->setObjectName(name);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(new TextBlock(label, AppText::sans(12).withWeight(600).withColor(T::muted)), 1);
    auto* figure = new TextBlock(value, AppText::mono(13).withWeight(700).withColor(valueColour));
    figure->setLayoutDirection(Qt::LeftToRight);
    h->addWidget(figure);
    return row;
}

// The chips on one sideways row that scrolls when it runs past the panel.
QWidget* cartPanelChipRow(const QList<AmountChip>& chips, const QString& prefix,
                          std::function<void(std::int64_t)> onTap) {
    auto* scroll = new QScrollArea;
    scroll->setObjectName(prefix + QStringLiteral("row"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    auto* strip = new QWidget;
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(5);
    for (int i = 0; i < chips.size(); ++i) {
        // Copied so that the tap handler owns its amount: the list comes from a view that may be
        // gone when the chip is tapped.
        const AmountChip chip = chips[i];
        auto* w =
            new PageChip({chip.label, chip.selected, [onTap, chip] { onTap(chip.amountIqd); }});
        w->setObjectName(prefix + QString::number(i));
        row->addWidget(w);
    }
    row->addStretch(1);
    scroll->setWidget(strip);
    // QScrollArea::setWidget turns the fill on for the widget it is given, so it can only be
    // switched off after that call.
    strip->setAutoFillBackground(false);
    // The area is pinned to the height of its chips, measured once they are all in. With both
    // scroll bars off, a lower area would cut them.
    scroll->setFixedHeight(strip->sizeHint().height());
    return scroll;
}

// Lays the chips out in rows of at most perRow, which must not be zero because it divides the
// index. Six chips with perRow 4 start rows at index 0 and 4, giving one row of four and one of
// two.
QWidget* cartPanelChips(const QList<AmountChip>& chips, const QString& prefix,
                        std::function<void(std::int64_t)> onTap, int perRow) {
    auto* box = new QWidget;
    auto* grid = new QVBoxLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(5);
    QHBoxLayout* row = nullptr;
    for (int i = 0; i < chips.size(); ++i) {
        if (i % perRow == 0) {
            row = new QHBoxLayout;
            row->setSpacing(5);
            grid->addLayout(row);
        }
        const AmountChip chip = chips[i];
        auto* w =
            new PageChip({chip.label, chip.selected, [onTap, chip] { onTap(chip.amountIqd); }});
        w->setObjectName(prefix + QString::number(i));
        row->addWidget(w);
    }
    // The stretch goes to the last row only, so that a part-filled row keeps its chips together at
    // the start. With no chips there is no row and the box stays empty.
    if (row)
        row->addStretch(1);
    return box;
}

// The customer row: the user icon, the caption "العميل" over the name, and
// the chevron; a tap anywhere on it opens the picker.
HoverButton* cartPanelCustomerRow(const QString& name, std::function<void()> onTap) {
    auto* row = new HoverButton(std::move(onTap));
    row->setObjectName(QStringLiteral("cartPanelCustomer"));
    row->setFocusRadius(10);
    // The half-pixel inset leaves room for the outline, which is centred on the box edge and would
    // otherwise be half cut off by the row's bounds.
    row->setPainter([](QPainter& p, const QRectF& r, const HoverButton::Look& look) {
        p.setRenderHint(QPainter::Antialiasing);
        paintRoundedBox(p, r.adjusted(0.5, 0.5, -0.5, -0.5), dp(10),
                        look.hovered ? T::hoverTint : T::white, T::line);
    });
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(10, 6, 10, 6);
    h->setSpacing(8);
    h->addWidget(new Ic(PosIcon::user, 18, T::muted));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto* caption = new TextBlock(QStringLiteral("العميل"),
                                  AppText::sans(11).withWeight(600).withColor(T::muted));
    caption->setObjectName(QStringLiteral("cartPanelCustomerCaption"));
    texts->addWidget(caption);
    auto* shown = new TextBlock(name, AppText::sans(13).withWeight(700).withColor(T::ink));
    shown->setObjectName(QStringLiteral("cartPanelCustomerName"));
    shown->setSingleLine(true);
    texts->addWidget(shown);
    h->addLayout(texts, 1);
    auto* chevron = new Ic(PosIcon::chevL, 16, T::muted);
    chevron->setObjectName(QStringLiteral("cartPanelCustomerChevron"));
    h->addWidget(chevron);
    // Icons and texts let the mouse through, so that a press on them reaches the row. This has to
    // come after the last addLayout, because the two texts become children of the row only when
    // their layout joins it.
    for (QWidget* w : row->findChildren<QWidget*>())
        w->setAttribute(Qt::WA_TransparentForMouseEvents);
    return row;
}

}  // namespace

// Fixes the order of the column for good: top row, lines, foot, tender box, paid box, tail. Later
// rebuilds only change what is inside these. The holder is a child of the panel and goes with it.
CartPanel::CartPanel(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), m_container(container), m_view(new CartPanelViewHolder(container, this)) {
    setObjectName(QStringLiteral("cartPanel"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(8);
    m_top = new QVBoxLayout;
    column->addLayout(m_top);

    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("cartPanelList"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    auto* list = new QWidget;
    auto* listColumn = new QVBoxLayout(list);
    listColumn->setContentsMargins(0, 0, 0, 0);
    m_lines = new QVBoxLayout;
    m_lines->setSpacing(6);
    listColumn->addLayout(m_lines);
    // Takes the height left under a short list, so that a few lines stay at the top instead of
    // spreading out.
    listColumn->addStretch(1);
    m_scroll->setWidget(list);
    // The list is the only part with a stretch factor, so it absorbs the spare height and the
    // totals and the create button stay at the bottom.
    column->addWidget(m_scroll, 1);

    m_foot = new QVBoxLayout;
    m_foot->setSpacing(6);
    column->addLayout(m_foot);

    m_tenderBox = new QWidget;
    m_tenderBox->setObjectName(QStringLiteral("cartPanelTender"));
    auto* tender = new QVBoxLayout(m_tenderBox);
    tender->setContentsMargins(0, 4, 0, 4);
    auto* tenderRow = new QHBoxLayout;
    tenderRow->addWidget(new TextBlock(QStringLiteral("المدفوع"),
                                       AppText::sans(12).withWeight(700).withColor(T::ink2)));
    m_tenderEdit = cartPanelMoneyEdit(QStringLiteral("cartPanelTenderField"), m_tenderBox);
    tenderRow->addWidget(m_tenderEdit, 1);
    tender->addLayout(tenderRow);
    m_tenderParts = new QVBoxLayout;
    tender->addLayout(m_tenderParts);
    // This is the path for typed amounts. Writes made from show() block the signal, so they do not
    // come back here as if someone had typed them.
    connect(m_tenderEdit, &FormattedLineEdit::settledTextChanged, this,
            [this](const QString& text) { m_view->typeTendered(text); });

    m_paidBox = new QWidget;
    m_paidBox->setObjectName(QStringLiteral("cartPanelPaidNow"));
    auto* paid = new QVBoxLayout(m_paidBox);
    paid->setContentsMargins(0, 4, 0, 4);
    paid->addWidget(new DashedRule);
    auto* paidRow = new QHBoxLayout;
    paidRow->addWidget(new TextBlock(QStringLiteral("مدفوع منه الآن"),
                                     AppText::sans(12).withWeight(700).withColor(T::ink2)),
                       1);
    m_paidEdit = cartPanelMoneyEdit(QStringLiteral("cartPanelPaidNowField"), m_paidBox);
    m_paidEdit->setAlignment(Qt::AlignCenter);
    m_paidEdit->setPlaceholderText(QStringLiteral("اختياري"));
    m_paidEdit->setFixedWidth(120);
    paidRow->addWidget(m_paidEdit);
    paid->addLayout(paidRow);
    m_paidParts = new QVBoxLayout;
    paid->addLayout(m_paidParts);
    // An answer from typePaidNow is the amount the field should hold instead of the typed one, and
    // it is written back at once. With no answer the text stays as typed.
    connect(m_paidEdit, &FormattedLineEdit::settledTextChanged, this, [this](const QString& text) {
        if (const auto cut = m_view->typePaidNow(text))
            writePaidNow(*cut);
    });

    m_tail = new QVBoxLayout;
    m_tail->setSpacing(6);
    column->addWidget(m_tenderBox);
    column->addWidget(m_paidBox);
    column->addLayout(m_tail);

    // The snack bars (the posted sale, a refusal) keep off the totals and the
    // create button below the lines.
    keepSnackBarsOff(this, [this] {
        // QRect::bottom() is the last row inside the rectangle, hence the added one. A list at y
        // 60 and 400 high has its bottom at 459, so the strip to keep clear starts at 460; in a
        // panel 700 high it is 240 high.
        const int top = m_scroll->geometry().bottom() + 1;
        return QRect(0, top, width(), height() - top);
    });

    // A change of window layout needs a full rebuild even when the bill is the same, because the
    // paid chips take another form on a phone and the line buttons get their scaled size when they
    // are created.
    m_watch = new LayoutWatch(this, [this](const PosLayout&) { show(m_view->state()); });
    connect(m_view, &StateHolderBase::changed, this, [this] { show(m_view->state()); });
    // The changed signal covers later states only, so the first one is drawn here.
    show(m_view->state());
}

// Draws one whole view. The order inside matters: the focus name is taken before anything is
// emptied, all parts are rebuilt, then the focus is given back, and only at the end is the line
// count compared and stored.
void CartPanel::show(const CartPanelView& view) {
    // The rebuilt parts take the keyboard focus back by name.
    QWidget* focused = focusWidget();
    // Kept as a name because the widget itself may be removed below. Line buttons carry the
    // product id in their name, so after a press on plus the focus returns to the plus of the same
    // product, even if its line has moved.
    const QString focusName = focused && isAncestorOf(focused) ? focused->objectName() : QString();

    emptyRebuiltLayout(m_top);
    auto* top = new QHBoxLayout;
    top->addWidget(cartPanelCustomerRow(view.customerText, [this] { pickCustomer(); }), 1);
    if (view.showClear) {
        auto* clear =
            new PageButton({QString(), PosIcon::trash, [this] { askClear(); }, Tone::plain});
        clear->setObjectName(QStringLiteral("cartPanelClear"));
        clear->setToolTip(QStringLiteral("مسح السلة"));
        clear->setFixedWidth(48);
        top->addWidget(clear);
    }
    m_top->addLayout(top);

    rebuildLines(view);
    rebuildFoot(view);

    refocusNamed(this, focusName);
    const int count = static_cast<int>(view.lines.size());
    // Only a longer list scrolls. Going from 3 lines to 4 reveals the end, while a new quantity or
    // a removed line leaves the scroll position to the person.
    if (count > m_lineCount) {
        // Once the frame is laid out: ease the newest line into view.
        QTimer::singleShot(0, this, [this] {
            QScrollBar* bar = m_scroll->verticalScrollBar();
            // Either all the lines fit, where the maximum is 0, or the list already stands at its
            // end; in both cases there is nothing to animate.
            if (bar->maximum() <= bar->value())
                return;
            // The scroll bar owns the animation, so it cannot outlive its target, and
            // DeleteWhenStopped frees it as soon as the 220 ms are over.
            auto* ease = new QPropertyAnimation(bar, "value", bar);
            ease->setObjectName(QStringLiteral("cartPanelReveal"));
            ease->setDuration(220);
            ease->setEasingCurve(QEasingCurve::OutCubic);
            ease->setStartValue(bar->value());
            ease->setEndValue(bar->maximum());
            ease->start(QAbstractAnimation::DeleteWhenStopped);
        });
    }
    m_lineCount = count;
}

// Throws all the line rows away and builds them anew, or puts the empty message in their place. No
// row is updated in place, so a button's handler needs only the product id and never a row or an
// index.
void CartPanel::rebuildLines(const CartPanelView& view) {
    emptyRebuiltLayout(m_lines);
    if (view.empty) {
        auto* empty = new QWidget;
        empty->setObjectName(QStringLiteral("cartPanelEmpty"));
        auto* v = new QVBoxLayout(empty);
        v->setContentsMargins(0, 40, 0, 0);
        auto* title = new TextBlock(QStringLiteral("السلة فارغة"),
                                    AppText::sans(14).withWeight(800).withColor(T::ink2));
        title->setAlign(TextBlock::Align::center);
        v->addWidget(title);
        auto* hint = new TextBlock(QStringLiteral("اضغط على أي منتج لإضافته إلى الفاتورة"),
                                   AppText::sans(12).withColor(T::muted));
        hint->setAlign(TextBlock::Align::center);
        v->addWidget(hint);
        m_lines->addWidget(empty);
        return;
    }
    for (const CartPanelLine& line : view.lines) {
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("cartPanelLine"));
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 4, 0, 4);
        h->setSpacing(6);
        // The view's line does not carry the dosage form, so it is looked up in the cart. When the
        // cart has no such line the row is drawn without the glyph.
        if (const CartLine* cartLine = m_view->cart().lineOf(line.productId))
            h->addWidget(new FormGlyph(cartLine->dosageForm, 22, T::muted));
        auto* names = new QVBoxLayout;
        auto* name =
            new TextBlock(line.productName, AppText::sans(13).withWeight(700).withColor(T::ink));
        name->setSingleLine(true);
        names->addWidget(name);
        if (line.prescription || line.controlled)
            names->addWidget(new DispenseBadges(line.prescription, line.controlled));
        if (line.qtyTimesPrice) {
            auto* figures =
                new TextBlock(*line.qtyTimesPrice, AppText::mono(11).withColor(T::muted));
            figures->setLayoutDirection(Qt::LeftToRight);
            figures->setSingleLine(true);
            names->addWidget(figures);
        }
        h->addLayout(names, 1);
        // A copy for the handlers below: line refers into the view being drawn, which need not
        // exist any more when a button is pressed.
        const QString id = line.productId;
        if (line.showUnitSwitch) {
            // The pack comes from the cart line and the chosen level from the view. Without a cart
            // line there is no pack to offer, so the switch is left out even though the view asks
            // for it.
            if (const CartLine* cartLine = m_view->cart().lineOf(id)) {
                UnitSwitch::Options options;
                options.pack = cartLine->pack();
                options.level = line.level;
                options.onChanged = [this, id](PackLevel level) { m_view->setLevel(id, level); };
                h->addWidget(new UnitSwitch(options));
            }
        }
        auto* minus = new PageButton(
            {QString(), PosIcon::minus, [this, id] { m_view->decrement(id); }, Tone::plain});
        // The id keeps the name unique among the lines and the same across rebuilds, which the
        // return of the focus in show() depends on.
        minus->setObjectName(QStringLiteral("cartPanelMinus_") + id);
        minus->setFixedSize(dpi(34), dpi(34));
        auto* qty = new TextBlock(QString::number(line.qty),
                                  AppText::mono(13).withWeight(800).withColor(T::ink));
        qty->setObjectName(QStringLiteral("cartPanelQty_") + id);
        qty->setAlign(TextBlock::Align::center);
        qty->setMinimumWidth(26);
        auto* plus = new PageButton(
            {QString(), PosIcon::plus, [this, id] { m_view->increment(id); }, Tone::plain});
        plus->setObjectName(QStringLiteral("cartPanelPlus_") + id);
        plus->setFixedSize(dpi(34), dpi(34));
        h->addWidget(minus);
        h->addWidget(qty);
        h->addWidget(plus);
        auto* total = new QHBoxLayout;
        // Present only when the view has a gross figure to show: it is struck through in the
        // danger colour and stands before the net amount, which is shown in any case.
        if (line.grossText) {
            auto* gross = new QLabel(*line.grossText);
            QFont f = gross->font();
            f.setStrikeOut(true);
            gross->setFont(f);
            QPalette p = gross->palette();
            p.setColor(QPalette::WindowText, T::danger);
            gross->setPalette(p);
            total->addWidget(gross);
        }
        auto* net = new TextBlock(line.netText + QStringLiteral(" د.ع"),
                                  AppText::mono(13).withWeight(800).withColor(T::ink));
        net->setLayoutDirection(Qt::LeftToRight);
        total->addWidget(net);
        h->addLayout(total);
        m_lines->addWidget(row);
    }
}

// Refills everything below the list. The foot and the tail are rebuilt whole, while the tender and
// paid boxes are only shown or hidden and have just the parts under their field replaced, so that
// the field itself survives.
void CartPanel::rebuildFoot(const CartPanelView& view) {
    emptyRebuiltLayout(m_foot);
    auto* tabs = new QHBoxLayout;
    // Both chips read the same flag, one of them negated, so exactly one is selected at any time.
    auto* cash = new PageChip({QStringLiteral("نقد"),
                               view.cash,
                               [this] { m_view->setPaymentKind(PaymentKind::cash); },
                               {},
                               PosIcon::wallet});
    cash->setObjectName(QStringLiteral("cartPanelPayCash"));
    auto* credit = new PageChip({QStringLiteral("آجل"),
                                 !view.cash,
                                 [this] { m_view->setPaymentKind(PaymentKind::credit); },
                                 {},
                                 PosIcon::calendar});
    credit->setObjectName(QStringLiteral("cartPanelPayCredit"));
    tabs->addWidget(cash, 1);
    tabs->addWidget(credit, 1);
    m_foot->addLayout(tabs);
    m_foot->addWidget(cartPanelRow(QStringLiteral("التاريخ"), view.dateText, T::ink2,
                                   QStringLiteral("cartPanelDate")));
    if (view.roundingText)
        m_foot->addWidget(cartPanelRow(QStringLiteral("التقريب"), *view.roundingText,
                                       view.roundingAccent ? T::brand : T::ink2,
                                       QStringLiteral("cartPanelRounding")));
    // The label decides whether the row exists; discountText is not looked at without it.
    if (view.discountLabel)
        m_foot->addWidget(cartPanelRow(*view.discountLabel, view.discountText, T::danger,
                                       QStringLiteral("cartPanelDiscount")));
    m_foot->addWidget(new DashedRule);
    auto* totalRow = new QHBoxLayout;
    totalRow->addWidget(new TextBlock(QStringLiteral("الإجمالي"),
                                      AppText::sans(14).withWeight(800).withColor(T::ink)),
                        1);
    if (view.showDiscountChip) {
        auto* chip = new PageChip({QStringLiteral("خصم"),
                                   false,
                                   [this] { showDiscountModal(this, m_container); },
                                   {},
                                   PosIcon::percent});
        chip->setObjectName(QStringLiteral("cartPanelDiscountChip"));
        totalRow->addWidget(chip);
    }
    auto* total = new TextBlock(view.totalText + QStringLiteral(" د.ع"),
                                AppText::mono(20).withWeight(800).withColor(T::greenDark));
    total->setObjectName(QStringLiteral("cartPanelTotal"));
    total->setLayoutDirection(Qt::LeftToRight);
    totalRow->addWidget(total);
    m_foot->addLayout(totalRow);

    // The tender pad.
    m_tenderBox->setVisible(view.tender.has_value());
    emptyRebuiltLayout(m_tenderParts);
    if (view.tender) {
        // The field follows the stored amount when the pad first shows and
        // when the amount was changed elsewhere (a chip, another screen).
        const std::int64_t shown = tryParseDigits(m_tenderEdit->text()).value_or(0);
        // Amounts are compared, not texts, so the field is left alone while the person types and
        // the stored amount agrees with it. An empty field counts as 0 and so matches a stored 0.
        // If the field reads 5000 and a chip stores 10000, the two differ and the field is
        // rewritten.
        if (!m_hadTender || shown != view.tender->tenderedIqd) {
            const QString start =
                view.tender->tenderedIqd > 0 ? Iqd::format(view.tender->tenderedIqd) : QString();
            if (m_tenderEdit->text() != start) {
                // Blocked because this text comes from the stored amount: reporting it as typed
                // would send it back to the holder in the middle of a rebuild.
                QSignalBlocker quiet(m_tenderEdit);
                m_tenderEdit->setText(start);
                m_tenderEdit->setCursorPosition(static_cast<int>(start.size()));
            }
        }
        m_tenderParts->addWidget(cartPanelChips(
            view.tender->quick, QStringLiteral("cartPanelQuick_"),
            [this](std::int64_t a) { writeTender(a); }, 4));
        // The same row as the other figures, with a filled background behind it. The fill shows
        // only because autoFillBackground is on; an amount that falls short turns both the figure
        // and the background to the warning colours.
        if (view.tender->change) {
            const TenderChange& c = *view.tender->change;
            auto* box = cartPanelRow(c.label, c.amountText + QStringLiteral(" د.ع"),
                                     c.isShort ? T::danger : T::greenDark,
                                     QStringLiteral("cartPanelChange"));
            box->setAutoFillBackground(true);
            QPalette p = box->palette();
            p.setColor(QPalette::Window, c.isShort ? T::orangeSoft : T::greenSoft);
            box->setPalette(p);
            m_tenderParts->addWidget(box);
        }
    }
    // Set after it was used above, for the next rebuild. Hiding the pad clears it, so the field is
    // checked against the bill afresh when the pad returns.
    m_hadTender = view.tender.has_value();

    // The part paid now.
    m_paidBox->setVisible(view.paidNow.has_value());
    emptyRebuiltLayout(m_paidParts);
    if (view.paidNow) {
        // The field is filled from the bill only when the box appears. While it stays open, a chip
        // or a cut amount reaches the field through writePaidNow. A stored 0 leaves it blank, so
        // the placeholder shows.
        if (!m_hadPaid) {
            const std::int64_t stored = m_view->cart().cashPaidIqd;
            const QString start = stored > 0 ? Iqd::format(stored) : QString();
            if (m_paidEdit->text() != start)
                m_paidEdit->setText(start);
        }
        // On a phone the chips run as one sideways row, "بدون" first.
        auto pay = [this](std::int64_t a) { writePaidNow(a); };
        // Both forms give the chips the same names and the same handler, so only their arrangement
        // depends on the layout. Without a watch the wrapped rows are used.
        m_paidParts->addWidget(
            m_watch && m_watch->layout().isPhone()
                ? cartPanelChipRow(view.paidNow->chips, QStringLiteral("cartPanelPaidChip_"), pay)
                : cartPanelChips(view.paidNow->chips, QStringLiteral("cartPanelPaidChip_"), pay,
                                 4));
        // The remaining debt is a button in both cases, but it opens the customer picker only when
        // the view asks for a customer; otherwise it gets an empty handler and the plain tone.
        auto* debt = new PageButton({view.paidNow->debtLabel + QStringLiteral("  ") +
                                         view.paidNow->debtText + QStringLiteral(" د.ع"),
                                     std::nullopt,
                                     view.paidNow->asksCustomer
                                         ? std::function<void()>([this] { pickCustomer(); })
                                         : std::function<void()>(),
                                     view.paidNow->asksCustomer ? Tone::warn : Tone::plain});
        debt->setObjectName(QStringLiteral("cartPanelDebt"));
        m_paidParts->addWidget(debt);
    }
    m_hadPaid = view.paidNow.has_value();

    emptyRebuiltLayout(m_tail);
    if (view.banner) {
        auto* banner = new QWidget;
        banner->setObjectName(QStringLiteral("cartPanelBelowCost"));
        banner->setAutoFillBackground(true);
        QPalette p = banner->palette();
        p.setColor(QPalette::Window, T::orangeSoft);
        banner->setPalette(p);
        auto* h = new QHBoxLayout(banner);
        h->setContentsMargins(10, 8, 10, 8);
        h->setSpacing(8);
        // The alert for one who may sell below cost, the lock for one who may not.
        auto* icon =
            new Ic(view.banner->canApprove ? PosIcon::alert : PosIcon::lock, 16, T::noteWarnInk);
        icon->setObjectName(view.banner->canApprove ? QStringLiteral("cartPanelBelowCostAlert")
                                                    : QStringLiteral("cartPanelBelowCostLock"));
        h->addWidget(icon, 0, Qt::AlignTop);
        auto* text = new TextBlock(view.banner->text,
                                   AppText::sans(12).withWeight(700).withColor(T::noteWarnInk));
        text->setObjectName(QStringLiteral("cartPanelBelowCostText"));
        h->addWidget(text, 1);
        m_tail->addWidget(banner);
    }
    // Availability is expressed through the handler: unless the view allows creating, the button
    // is given an empty function and a press cannot reach create(). The button is rebuilt with
    // each view, so this follows the bill.
    auto* createButton = new PageButton(
        {QStringLiteral("إتمام البيع"), PosIcon::check,
         view.createEnabled ? std::function<void()>([this] { create(); }) : std::function<void()>(),
         Tone::accent, false, PagePhoneButton::stretch, true});
    createButton->setObjectName(QStringLiteral("cartPanelCreate"));
    m_tail->addWidget(createButton);
}

// Used by the quick chips. The holder is told first; if its change has already made show() write
// the field, the texts match here and nothing is written again. An amount of 0 empties the field.
void CartPanel::writeTender(std::int64_t amount) {
    m_view->tender(amount);
    const QString text = amount > 0 ? Iqd::format(amount) : QString();
    if (m_tenderEdit->text() != text) {
        m_tenderEdit->setText(text);
        m_tenderEdit->setCursorPosition(static_cast<int>(text.size()));
    }
}

// Serves both the chips and the cut of a typed amount. If 9000 was typed and typePaidNow answered
// 7000, then 7000 is stored and replaces the text.
void CartPanel::writePaidNow(std::int64_t amount) {
    m_view->payNow(amount);
    const QString text = amount > 0 ? Iqd::format(amount) : QString();
    if (m_paidEdit->text() != text) {
        // This may run inside the field's own settledTextChanged handler; without the block the
        // new text would go through typePaidNow again.
        QSignalBlocker quiet(m_paidEdit);
        m_paidEdit->setText(text);
        m_paidEdit->setCursorPosition(static_cast<int>(text.size()));
    }
}

void CartPanel::pickCustomer() {
    // The picker answers later, when the panel may already be closed, so the callback holds a
    // guarded pointer instead of this.
    QPointer<CartPanel> self(this);
    showCustomerPicker(this, m_container, [self](std::optional<CustomerChoice> choice) {
        // No choice means the picker was left without an answer, and the bill keeps the customer
        // it had.
        if (!self || !choice)
            return;
        self->m_view->chooseCustomer(choice->id, choice->name.value_or(QString()));
    });
}

// The question is put for the cart as it is now, and its task goes straight to the holder, which
// does the clearing. The panel itself changes nothing here and redraws when the holder reports a
// change.
void CartPanel::askClear() {
    // A bill with lines is cleared only after the same question as closing it.
    m_view->clearWhenSure(confirmCloseBill(this, m_view->cart()));
}

// Starts the submit with this panel as the widget to work from. The result is not used here: what
// the sale changes in the bill reaches the panel through the holder, like any other change.
void CartPanel::create() {
    submitSale(m_container, this);
}

}  // namespace velora
