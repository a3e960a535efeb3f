/*
 * Builds the head of a purchase form and the supplier list that drops from its bar. The
 * constructor makes the widgets once, fills the text boxes from the view holder and then connects
 * them, so that typing flows into the holder. The holder's changed signal comes back through
 * show(), which sets visibility, messages and error marks but leaves the typed boxes alone. A tap
 * on the bar runs openMenu(), which pushes an overlay route holding the list; the picked supplier
 * returns as the route's result and goes to the holder. The bar's painter reads the same state and
 * the menu-open flag, so both need an update() of the bar when they change.
 */
#include "features/purchasing/presentation/purchase_doc_fields.h"

#include "core/providers/provider_container.h"
#include "domain/common/bidi_text.h"
#include "features/purchasing/application/purchase_doc_fields_view.h"
#include "features/purchasing/presentation/purchase_opening_banner.h"
#include "kit/controls/hover_button.h"
#include "kit/icon/ic.h"
#include "kit/layout/paint_direction.h"
#include "kit/modal/modal_segmented.h"
#include "kit/modal/modal_text_field.h"
#include "kit/overlay/overlay_host.h"
#include "kit/overlay/overlay_route.h"
#include "kit/text/elide_text.h"
#include "kit/text/text_block.h"
#include "kit/theme/app_text.h"
#include "kit/theme/colour_roles.h"
#include "kit/theme/rounded_box.h"

#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <any>
#include <memory>

namespace velora {

namespace {

// Height of one supplier row. The painter's offsets for name and phone and the card's height sum
// both assume it, so a change here has to be followed there.
constexpr int kDocFieldsMenuRow = 46;
// Ceiling for the card's height, past which the list scrolls. Five rows ask for 5 * 48 + 10 = 250
// and fit; six ask for 298 and are cut to 280.
constexpr int kDocFieldsMenuMost = 280;

// The two colours of a rating: the letter's and the box's behind it. The rating text under the bar
// takes the ink alone.
struct DocFieldsRatingLook {
    QColor ink;
    QColor fill;
};

// Compares in upper case, so "b" and "B" look the same. A and B have colours of their own, an
// empty text or a dash is neutral, and whatever else comes in falls through to orange.
DocFieldsRatingLook docFieldsRatingLook(const QString& chip) {
    const QString r = chip.toUpper();
    if (r == QStringLiteral("A"))
        return {T::greenDark, T::greenSoft};
    if (r == QStringLiteral("B"))
        return {Roles::accent.base, Roles::accent.soft};
    // Has to stand before the fallback, or a supplier without a rating would be painted orange
    // like an unknown letter.
    if (r.isEmpty() || r == QStringLiteral("—"))
        return {Roles::ink.soft, Roles::surface.soft};
    return {T::orangeDeep, T::orangeSoft};
}

// Leaves the painter with the chip's pen and font, so a caller that draws text afterwards must set
// its own, as both painters below do.
void docFieldsPaintChip(QPainter& p, const QRectF& box, const QString& chip) {
    const DocFieldsRatingLook look = docFieldsRatingLook(chip);
    paintRoundedBox(p, box, 7, look.fill, Roles::none());
    p.setPen(look.ink);
    p.setFont(AppText::sans(12).withWeight(800).font());
    p.drawText(box, Qt::AlignCenter, chip);
}

// Made without a parent: the layout it is added to gives it one.
QWidget* docFieldsLabel(const QString& text) {
    return new TextBlock(text, AppText::sans(12).withWeight(700).withColor(Roles::ink.soft));
}

// The supplier list under the bar, as wide as the bar. Up and Down move,
// Enter picks, typed letters jump to the first name that starts with them,
// Escape and a click outside close it.
class DocFieldsMenuPage : public QWidget {
public:
    // The rows are built once from the list handed in and do not follow later changes of the
    // state. `under` is the bar's rectangle in the overlay host's coordinates and is used here as
    // page coordinates, so page and host must share their top left corner.
    DocFieldsMenuPage(const QList<PurchaseSupplierMenuRow>& rows, QRect under,
                      std::shared_ptr<QPointer<OverlayRoute>> route)
        : m_route(std::move(route)) {
        setObjectName(QStringLiteral("supplierMenu"));
        auto* card = new QWidget(this);
        card->setObjectName(QStringLiteral("supplierMenuCard"));
        card->setAttribute(Qt::WA_StyledBackground, false);
        auto* scroll = new QScrollArea(card);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Has no parent until setWidget() below hands it to the scroll area, which then owns it.
        auto* list = new QWidget;
        auto* column = new QVBoxLayout(list);
        column->setContentsMargins(4, 4, 4, 4);
        column->setSpacing(2);
        for (const PurchaseSupplierMenuRow& row : rows) {
            auto* b = new HoverButton;
            b->setObjectName(QStringLiteral("supplierMenuRow"));
            b->setAccessibleName(row.supplier.name);
            b->setFixedHeight(kDocFieldsMenuRow);
            b->setFocusRadius(8);
            // Copied for the tap handler: `row` refers into the caller's list, which the page does
            // not keep.
            const SupplierRow supplier = row.supplier;
            b->setOnTap([this, supplier] {
                // The route may be gone by the time of the tap, hence the check. The value passed
                // must be a SupplierRow, because openMenu() casts the result to exactly that type
                // and takes anything else as no choice.
                if (*m_route)
                    (*m_route)->closeWith(supplier);
            });
            // Lays the row out from the reading start: 10 of margin, the 26 wide chip, a gap of
            // 10, then the text. A chosen row gives up 22 at the end, 16 for the check mark and 6
            // for its gap, so that a long name is cut before the mark.
            b->setPainter([b, row](QPainter& p, const QRectF& r, const HoverButton::Look& look) {
                p.setRenderHint(QPainter::Antialiasing);
                // Focus lights a row just as hovering does, so that someone moving with the arrows
                // sees where Enter will land.
                const bool lit = look.hovered || b->hasFocus();
                // The chosen colour wins over the lit one, so a chosen row keeps its look when the
                // focus or the mouse is on it.
                if (row.chosen || lit)
                    paintRoundedBox(p, r, 8, row.chosen ? Roles::info.soft : Roles::surface.soft,
                                    Roles::none());
                const PaintDirection dir(p);
                const QRectF inner = r.adjusted(10, 0, -10, 0);
                const QRectF chip = dir.atStart(inner, 26);
                docFieldsPaintChip(p, QRectF(chip.left(), r.center().y() - 13, 26, 26), row.chip);
                QRectF text = dir.afterStart(inner, 36);
                if (row.chosen) {
                    const QRectF mark = dir.atEnd(text, 16);
                    Ic::paint(p, QRectF(mark.left(), r.center().y() - 8, 16, 16), PosIcon::check,
                              Roles::accent.base);
                    text = dir.beforeEnd(text, 22);
                }
                const bool phone = row.supplier.phone.has_value();
                p.setPen(Roles::ink.base);
                p.setFont(AppText::sans(13).withWeight(700).font());
                // With a phone the name takes 5 to 25 and the phone 24 to 42 of the 46; without
                // one the name is centred over the full height.
                const QRectF nameBox = phone
                                           ? QRectF(text.left(), r.top() + 5, text.width(), 20)
                                           : QRectF(text.left(), r.top(), text.width(), r.height());
                // The start side is already worked out as left or right. AlignAbsolute keeps Qt
                // from mirroring it a second time in a right-to-left painter.
                p.drawText(nameBox,
                           int(dir.startAlignment()) | Qt::AlignVCenter | Qt::AlignAbsolute,
                           elideAtEnd(row.supplier.name, p.fontMetrics(), int(text.width())));
                if (phone) {
                    p.setPen(Roles::ink.soft);
                    p.setFont(AppText::mono(11).withWeight(400).font());
                    p.drawText(QRectF(text.left(), r.top() + 24, text.width(), 18),
                               int(dir.startAlignment()) | Qt::AlignVCenter | Qt::AlignAbsolute,
                               *row.supplier.phone);
                }
            });
            if (row.chosen)
                b->setProperty("velora_autofocus", true);
            m_rows.append(b);
            column->addWidget(b);
        }
        // The keys start on the chosen row, else on the first.
        bool chosen = false;
        for (const PurchaseSupplierMenuRow& row : rows)
            chosen = chosen || row.chosen;
        // Waits for the whole list to be scanned: marking the first row while a later one is
        // chosen would leave two rows claiming the focus.
        if (!chosen && !m_rows.isEmpty())
            m_rows.first()->setProperty("velora_autofocus", true);
        scroll->setWidget(list);
        // Has to follow setWidget(), which turns the background fill on. With the fill left on,
        // list and viewport would cover the rounded card painted underneath.
        list->setAutoFillBackground(false);
        scroll->viewport()->setAutoFillBackground(false);
        // Each row counts 46 and the 2 of spacing; the 10 covers the column's margins (4 and 4)
        // and the border inset (1 and 1). Three rows give 3 * 48 + 10 = 154.
        const int height =
            std::min(kDocFieldsMenuMost, int(rows.size()) * (kDocFieldsMenuRow + 2) + 10);
        // QRect::bottom() is the last row of pixels inside, so 1 is added to reach the edge and 6
        // for the gap. A bar at 100 with height 52 has bottom() 151, and the card starts at 158.
        card->setGeometry(under.left(), under.bottom() + 1 + 6, under.width(), height);
        // One pixel in on each side, so that the scroll area does not cover the card's outline.
        scroll->setGeometry(1, 1, under.width() - 2, height - 2);
        m_card = card;
        // The page filters its own children: the card so that it can be painted without a class of
        // its own, the rows so that the page sees their keys first.
        card->installEventFilter(this);
        for (HoverButton* b : m_rows)
            b->installEventFilter(this);
    }

    QList<HoverButton*> rows() const { return m_rows; }

protected:
    // Painting the card returns false, so its normal paint handling goes on and its children are
    // drawn on top. Keys are taken only from rows in m_rows; other events go to the base class.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_card && event->type() == QEvent::Paint) {
            QPainter p(m_card);
            p.setRenderHint(QPainter::Antialiasing);
            paintRoundedBox(p, QRectF(m_card->rect()), 12, Roles::surface.base,
                            Roles::surface.strong);
            return false;
        }
        auto* row = qobject_cast<HoverButton*>(watched);
        if (event->type() == QEvent::KeyPress && row && m_rows.contains(row))
            return keyOn(row, static_cast<QKeyEvent*>(event));
        return QWidget::eventFilter(watched, event);
    }

private:
    // Returns true for a key used up here. Enter and Space carry a text that is neither letter nor
    // digit, so they return false and reach the button itself.
    bool keyOn(HoverButton* row, QKeyEvent* key) {
        if (key->key() == Qt::Key_Escape) {
            if (*m_route)
                (*m_route)->requestClose();
            return true;
        }
        const int at = int(m_rows.indexOf(row));
        if (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up) {
            const int next = at + (key->key() == Qt::Key_Down ? 1 : -1);
            // The ends do not wrap. The key is used up there too, so Up on the first row neither
            // leaves the list nor scrolls it.
            if (next >= 0 && next < m_rows.size())
                m_rows[next]->setFocus(Qt::TabFocusReason);
            return true;
        }
        // Text, not key code, so that letters of whatever keyboard layout count. Keys without
        // text, such as a lone Shift, are passed on.
        const QString typed = key->text();
        if (typed.isEmpty() || !typed.at(0).isLetterOrNumber())
            return false;
        // Letters typed close together make one prefix.
        if (!m_typing.isValid() || m_typing.elapsed() > 900)
            m_prefix.clear();
        m_typing.restart();
        // The 900 milliseconds run from the previous letter, not from the first. "a" and then "l"
        // 300 ms later look for "al"; after a pause of a full second the "l" starts a new prefix.
        m_prefix += typed;
        // Searches from the top each time, so the first match in list order wins, wherever the
        // focus is. Without a match the focus stays but the letter remains in the prefix. The
        // accessible name is the supplier's name, set when the row was built.
        for (HoverButton* b : m_rows) {
            if (b->accessibleName().startsWith(m_prefix, Qt::CaseInsensitive)) {
                b->setFocus(Qt::TabFocusReason);
                break;
            }
        }
        return true;
    }

    // Shared with openMenu(), which fills it from push() before it makes this page. The inner
    // pointer turns null when the route is destroyed, so it is tested before each use.
    std::shared_ptr<QPointer<OverlayRoute>> m_route;
    QWidget* m_card = nullptr;
    QList<HoverButton*> m_rows;
    // Letters typed so far in the current run; emptied when the next letter comes too late.
    QString m_prefix;
    QElapsedTimer m_typing;
};

}  // namespace

PurchaseDocFields::PurchaseDocFields(ProviderContainer& container, QWidget* parent)
    : PurchaseDocFields(container, Parts::all, parent) {}

// Both halves are built whatever `parts` says, and show() hides the one not wanted. The member
// pointers are therefore set in each variant, and show() needs no null checks.
PurchaseDocFields::PurchaseDocFields(ProviderContainer& container, Parts parts, QWidget* parent)
    : QWidget(parent), m_view(new PurchaseDocFieldsViewHolder(container, this)), m_parts(parts) {
    setObjectName(QStringLiteral("purchaseDocFields"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // Kept outside m_block, because opening mode hides the whole block and shows the banner in its
    // place.
    m_banner = new PurchaseOpeningBanner(container);
    outer->addWidget(m_banner);
    m_block = new QWidget;
    outer->addWidget(m_block);
    auto* column = new QVBoxLayout(m_block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    // The settlement half, apart so that a phone can show it at the end.
    m_settle = new QWidget;
    auto* settleColumn = new QVBoxLayout(m_settle);
    settleColumn->setContentsMargins(0, 0, 0, 0);
    settleColumn->setSpacing(8);

    m_head = new QWidget;
    auto* headColumn = new QVBoxLayout(m_head);
    headColumn->setContentsMargins(0, 0, 0, 0);
    headColumn->setSpacing(8);
    headColumn->addWidget(docFieldsLabel(QStringLiteral("المذخر")));
    m_bar = new HoverButton([this] { openMenu(); });
    m_bar->setObjectName(QStringLiteral("supplierBar"));
    m_bar->setFixedHeight(52);
    m_bar->setFocusRadius(12);
    // Reads the state at paint time and keeps no copy, so calling update() on the bar is enough to
    // bring it up to date.
    m_bar->setPainter([this](QPainter& p, const QRectF& r, const HoverButton::Look& look) {
        const PurchaseDocFieldsView& v = m_view->state();
        p.setRenderHint(QPainter::Antialiasing);
        // Hovering or an open menu comes first, then the orange for a missing supplier, then the
        // plain border. A missing supplier thus stops being orange while the user is on the bar.
        const QColor border = look.hovered || m_menuOpen ? Roles::accent.base
                              : v.supplierMissing        ? T::orange
                                                         : Roles::surface.strong;
        // The half pixel keeps the outline inside the rectangle; drawn on its very edge, part of
        // the stroke would be clipped.
        paintRoundedBox(p, r.adjusted(0.5, 0.5, -0.5, -0.5), 12,
                        m_menuOpen ? Roles::surface.base : Roles::surface.soft, border);
        const PaintDirection dir(p);
        const QRectF inner = r.adjusted(12, 0, -12, 0);
        // The chevron at the end, the chip or the truck before it.
        const QRectF chev = dir.atEnd(inner, 16);
        Ic::paint(p, QRectF(chev.left(), r.center().y() - 8, 16, 16), PosIcon::chevD,
                  Roles::ink.soft);
        // Measured from the end: the chevron takes 16 and a gap of 8, the chip the next 26 up to
        // 50, and the text stops at 60, which leaves 10 before the chip.
        const QRectF mark = dir.atEnd(dir.beforeEnd(inner, 24), 26);
        const QRectF markBox(mark.left(), r.center().y() - 13, 26, 26);
        if (v.chip)
            docFieldsPaintChip(p, markBox, *v.chip);
        else
            Ic::paint(p, markBox.adjusted(3, 3, -3, -3), PosIcon::truck, Roles::ink.soft);
        const QRectF text = dir.beforeEnd(inner, 60);
        p.setPen(v.supplierMuted ? Roles::ink.soft : Roles::ink.base);
        p.setFont(AppText::sans(14).withWeight(700).font());
        // With a phone the name sits at 6 to 28 and the phone at 27 to 45 of the 52; without one
        // the name has the full height to centre in.
        const QRectF nameBox = v.phone ? QRectF(text.left(), r.top() + 6, text.width(), 22)
                                       : QRectF(text.left(), r.top(), text.width(), r.height());
        p.drawText(nameBox, int(dir.startAlignment()) | Qt::AlignVCenter | Qt::AlignAbsolute,
                   elideAtEnd(v.supplierText, p.fontMetrics(), int(text.width())));
        if (v.phone) {
            p.setPen(Roles::ink.soft);
            p.setFont(AppText::mono(11).withWeight(400).font());
            p.drawText(QRectF(text.left(), r.top() + 27, text.width(), 18),
                       int(dir.startAlignment()) | Qt::AlignVCenter | Qt::AlignAbsolute, *v.phone);
        }
    });
    headColumn->addWidget(m_bar);

    m_pills = new QWidget;
    auto* pills = new QHBoxLayout(m_pills);
    pills->setContentsMargins(0, 0, 0, 0);
    pills->setSpacing(10);
    m_rating = new TextBlock(QString(), AppText::sans(11.5).withWeight(700));
    m_rating->setObjectName(QStringLiteral("supplierRating"));
    m_balance = new TextBlock(QString(), AppText::sans(11.5).withColor(Roles::ink.soft));
    m_balance->setObjectName(QStringLiteral("supplierBalance"));
    pills->addWidget(m_rating);
    pills->addWidget(m_balance, 1);
    headColumn->addWidget(m_pills);

    auto* docRow = new QHBoxLayout;
    docRow->setSpacing(10);
    ModalTextFieldOptions docOptions;
    docOptions.hint = QStringLiteral("INV-00000");
    docOptions.mono = true;
    docOptions.ltr = true;
    m_docNo = new ModalTextField(docOptions);
    m_docNo->setObjectName(QStringLiteral("supplierDocNo"));
    ModalTextFieldOptions dateOptions;
    dateOptions.hint = QStringLiteral("DD/MM/YYYY");
    dateOptions.mono = true;
    dateOptions.ltr = true;
    m_date = new ModalTextField(dateOptions);
    m_date->setObjectName(QStringLiteral("supplierDocDate"));
    auto* docHalf = new QVBoxLayout;
    docHalf->addWidget(docFieldsLabel(QStringLiteral("رقم القائمة")));
    docHalf->addWidget(m_docNo);
    auto* dateHalf = new QVBoxLayout;
    dateHalf->addWidget(docFieldsLabel(QStringLiteral("التاريخ")));
    dateHalf->addWidget(m_date);
    docRow->addLayout(docHalf, 1);
    docRow->addLayout(dateHalf, 1);
    headColumn->addLayout(docRow);
    m_dateProblem = new TextBlock(QString(), AppText::sans(11.5).withColor(T::danger));
    m_dateProblem->setObjectName(QStringLiteral("supplierDocDateProblem"));
    headColumn->addWidget(m_dateProblem);

    column->addWidget(m_head);

    settleColumn->addWidget(docFieldsLabel(QStringLiteral("طريقة التسديد")));
    using Settle = ModalSegmented<PurchaseSettlement>;
    // The order of the options matters: show() selects by index, 0 for cash and 1 for credit.
    m_settlement = new Settle(
        m_view->state().settlement,
        {Settle::Option{PurchaseSettlement::cash, QStringLiteral("نقد"), PosIcon::wallet},
         Settle::Option{PurchaseSettlement::credit, QStringLiteral("آجل"), PosIcon::calendar}},
        [this](PurchaseSettlement s) { m_view->setSettlement(s); });
    m_settlement->setObjectName(QStringLiteral("supplierSettlement"));
    settleColumn->addWidget(m_settlement);

    m_paidRow = new QWidget;
    auto* paidRow = new QHBoxLayout(m_paidRow);
    paidRow->setContentsMargins(0, 0, 0, 0);
    paidRow->addWidget(new TextBlock(QStringLiteral("مدفوع منه الآن"), AppText::sans(13)), 1);
    ModalTextFieldOptions paidOptions;
    paidOptions.hint = QStringLiteral("0");
    paidOptions.mono = true;
    paidOptions.ltr = true;
    paidOptions.grouped = true;
    paidOptions.keyboardType = Qt::ImhDigitsOnly;
    m_paid = new ModalTextField(paidOptions);
    m_paid->setObjectName(QStringLiteral("supplierPaid"));
    m_paid->setFixedWidth(140);
    paidRow->addWidget(m_paid);
    settleColumn->addWidget(m_paidRow);
    m_cashNote = new TextBlock(QString(), AppText::sans(12.5).withColor(Roles::ink.soft));
    m_cashNote->setObjectName(QStringLiteral("supplierCashNote"));
    settleColumn->addWidget(m_cashNote);

    auto* discountRow = new QHBoxLayout;
    discountRow->addWidget(new TextBlock(QStringLiteral("خصم المذخر"), AppText::sans(13)), 1);
    ModalTextFieldOptions discountOptions;
    discountOptions.hint = QStringLiteral("0");
    discountOptions.mono = true;
    discountOptions.ltr = true;
    discountOptions.suffix = QStringLiteral("%");
    // Whole percents only: no decimal key.
    discountOptions.keyboardType = Qt::ImhDigitsOnly;
    m_discount = new ModalTextField(discountOptions);
    m_discount->setObjectName(QStringLiteral("supplierDiscount"));
    m_discount->setFixedWidth(110);
    discountRow->addWidget(m_discount);
    settleColumn->addLayout(discountRow);
    m_discountProblem = new TextBlock(QString(), AppText::sans(11.5).withColor(T::danger));
    m_discountProblem->setObjectName(QStringLiteral("supplierDiscountProblem"));
    settleColumn->addWidget(m_discountProblem);
    column->addWidget(m_settle);

    // First texts from the form; afterwards the boxes write into it.
    m_docNo->setText(m_view->initialDocNoText());
    m_date->setText(m_view->initialDateText());
    m_paid->setText(m_view->initialPaidText());
    m_discount->setText(m_view->initialDiscountText());
    // Told after the date box has its first text and before its changes are listened to.
    m_view->dateFieldShown();
    // Connected after the first texts are in, so that filling the boxes is not reported to the
    // holder as typing.
    connect(m_docNo->edit(), &QLineEdit::textChanged, this,
            [this](const QString& t) { m_view->setDocNo(t); });
    connect(m_date->edit(), &QLineEdit::textChanged, this,
            [this](const QString& t) { m_view->setDocDateText(t); });
    // The holder may answer with another form of the typed text, which is then put in the box.
    // That can fire textChanged again; the comparison ends the round once the answer equals what
    // the box holds.
    connect(m_paid->edit(), &QLineEdit::textChanged, this, [this](const QString& t) {
        if (const auto shown = m_view->setPaidText(t); shown && *shown != t)
            m_paid->setText(*shown);
    });
    connect(m_discount->edit(), &QLineEdit::textChanged, this,
            [this](const QString& t) { m_view->setDiscountText(t); });
    connect(m_view, &StateHolderBase::changed, this, [this] { show(m_view->state()); });
    // The first pass is made by hand, because the connection above only brings later changes.
    show(m_view->state());
}

// Runs on each change of the state, including those caused by typing. It leaves the texts of the
// number, date, paid and discount boxes as they are, since writing them here would disturb the
// caret and half-typed input.
void PurchaseDocFields::show(const PurchaseDocFieldsView& v) {
    // In opening mode the block goes and the banner stands alone. The settlement part leaves the
    // banner to the head part, so there it shows nothing at all.
    m_banner->setVisible(v.opening && m_parts != Parts::settlement);
    m_block->setVisible(!v.opening);
    m_head->setVisible(m_parts != Parts::settlement);
    m_settle->setVisible(m_parts != Parts::head);
    // An empty function takes the bar's action away while the menu is not available. openMenu()
    // tests the same flag again.
    m_bar->setOnTap(v.menuAvailable ? std::function<void()>([this] { openMenu(); })
                                    : std::function<void()>{});
    m_bar->update();
    // The phone's head card tells the supplier's balance on its own line
    // (beside "مذخر جديد"): there it is said once, not here as well.
    const bool balanceHere = v.balanceText.has_value() && m_parts != Parts::head;
    // Hidden as a whole when both texts are absent, so the empty row takes no room or spacing in
    // the column.
    m_pills->setVisible(v.ratingPill || balanceHere);
    m_rating->setVisible(v.ratingPill.has_value());
    m_rating->setText(v.ratingPill.value_or(QString()));
    // The same colour choice as for the chip on the bar, so a "B" has the accent ink in both
    // places.
    if (v.chip)
        m_rating->setStyle(
            AppText::sans(11.5).withWeight(700).withColor(docFieldsRatingLook(*v.chip).ink));
    m_balance->setVisible(balanceHere);
    m_balance->setText(v.balanceText.value_or(QString()));
    m_dateProblem->setVisible(v.dateProblem.has_value());
    m_dateProblem->setText(v.dateProblem.value_or(QString()));
    m_date->setError(v.dateProblem.has_value());
    // Index 0 is cash and 1 is credit, in the order the options were given to the control.
    m_settlement->setSelectedIndex(v.settlement == PurchaseSettlement::cash ? 0 : 1);
    m_paidRow->setVisible(v.paidShown);
    m_cashNote->setVisible(v.cashNote.has_value());
    m_cashNote->setText(v.cashNote.value_or(QString()));
    m_discountProblem->setVisible(v.discountProblem.has_value());
    m_discountProblem->setText(v.discountProblem.value_or(QString()));
    m_discount->setError(v.discountProblem.has_value());
}

// Opens the list as an overlay route. The route is pushed empty and gets its page afterwards,
// because the page needs the route in order to close it.
void PurchaseDocFields::openMenu() {
    const PurchaseDocFieldsView& v = m_view->state();
    OverlayHost* host = OverlayHost::of(this);
    if (!host || !v.menuAvailable || v.menu.isEmpty())
        return;
    // Goes through global coordinates, since the bar lies deep in other widgets while the page is
    // laid out in the host.
    const QRect under(host->mapFromGlobal(m_bar->mapToGlobal(QPoint(0, 0))), m_bar->size());
    OverlayRouteOptions options;
    // No dimming and no animation: the list should look like part of the bar, not like a dialog.
    options.barrier = Roles::none();
    options.transition = OverlayTransition::none;
    // The route can outlive this widget, so its callback holds a guarded pointer and does nothing
    // once the widget is gone.
    QPointer<PurchaseDocFields> self(this);
    auto route = std::make_shared<QPointer<OverlayRoute>>();
    *route = host->push(nullptr, options, [self, route](std::any result) {
        if (!self)
            return;
        // Cleared on each close, with or without a choice, or the bar would go on being painted as
        // open.
        self->m_menuOpen = false;
        self->m_bar->update();
        // The pointer form of any_cast gives null for another type or an empty result instead of
        // throwing, so a list closed without a pick leaves the supplier as it was.
        if (const auto* supplier = std::any_cast<SupplierRow>(&result))
            self->m_view->chooseSupplier(*supplier);
    });
    if (!*route)
        return;
    // Set only once the route exists, because the route's callback is what clears it again.
    m_menuOpen = true;
    m_bar->update();
    (*route)->setPage(new DocFieldsMenuPage(v.menu, under, route));
}

}  // namespace velora
