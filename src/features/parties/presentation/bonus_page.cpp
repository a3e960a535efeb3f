/*
 * Lays out the worklist of open bonus commitments and turns clicks into calls on its view holder
 * or into modals. User input goes one way: a search, filter, grouping or group toggle reaches the
 * holder, its changed signal comes back, and refresh() rebuilds the stat cards and the table from
 * the holder's state. The search and chip bars stay alive across refreshes, so typing and focus
 * are not lost. Row handlers carry just a commitment id and look the commitment up again when
 * pressed. Callbacks that outlive a click, such as the day picker's, guard the page with a
 * QPointer.
 */
#include "features/parties/presentation/bonus_page.h"

#include "core/providers/provider_container.h"
#include "features/navigation/presentation/screen_registry.h"
#include "features/parties/presentation/bonus_dialogs.h"
#include "features/parties/presentation/party_forms.h"
#include "kit/controls/hover_button.h"
#include "kit/icon/ic.h"
#include "kit/layout/flow_layout.h"
#include "kit/layout/layout_clearing.h"
#include "kit/layout/paint_direction.h"
#include "kit/layout/pos_layout_scope.h"
#include "kit/modal/show_pos_modal.h"
#include "kit/nav/filter_bar.h"
#include "kit/nav/page_search_field.h"
#include "kit/overlay/floating_message.h"
#include "kit/overlay/overlay_host.h"
#include "kit/page/page_button.h"
#include "kit/page/page_card.h"
#include "kit/page/page_chip.h"
#include "kit/page/page_empty.h"
#include "kit/page/page_hero.h"
#include "kit/page/page_icon_button.h"
#include "kit/page/page_table_head.h"
#include "kit/page/page_tabs.h"
#include "kit/page/stat_card.h"
#include "kit/page/stat_grid.h"
#include "kit/picker/date_picker.h"
#include "kit/text/text_block.h"
#include "kit/theme/app_text.h"
#include "kit/theme/colour_roles.h"
#include "kit/theme/display_scale.h"
#include "kit/theme/rounded_box.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace velora {

namespace {

// Sizes and weights are given unscaled here. The caller gets an unparented block and must put it
// into a layout, which then gives it an owner.
TextBlock* bonusPageText(const QString& text, qreal size, const QColor& color, int weight = 600) {
    return new TextBlock(text, AppText::sans(size).withColor(color).withWeight(weight));
}

// The due badge's fill and ink by the commitment's age.
std::pair<QColor, QColor> bonusPageBadgeColours(BonusAge age) {
    // onTime breaks out to the shared return below, so the neutral pair also serves a value that
    // matches no case.
    switch (age) {
        case BonusAge::late:
            return {T::orangeSoft, T::danger};
        case BonusAge::dueSoon:
            return {Roles::reminderSoft, T::noteWarnInk};
        case BonusAge::onTime:
            break;
    }
    return {T::soft, T::muted};
}

// Shared by the table head and by row(), which reads the flex on wide screens and the caption on
// phones. The order must match the order in which row() appends its cells. The flexes add up to
// 22, so 1100 px of free width gives 250, 200, 200, 200 and 250. The last caption is empty, and
// row() takes that as the sign to set the cell without a caption.
const PageTableColumns& bonusPageColumns() {
    static const PageTableColumns columns{{5, QStringLiteral("المادة / المبلغ")},
                                          {4, QStringLiteral("المستحق")},
                                          {4, QStringLiteral("القائمة")},
                                          {4, QStringLiteral("الاستحقاق")},
                                          {5, QString()}};
    return columns;
}

// A box painted with one fill (and an edge when given): the kind tile, the due
// badge and the row lines.
class BonusPageBox : public QWidget {
public:
    // The radius is kept unscaled and goes through dp() at each paint, so callers pass plain
    // design units such as 10.
    BonusPageBox(QColor fill, qreal radius, QColor edge = Roles::none())
        : m_fill(fill), m_edge(edge), m_radius(radius) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        paintRoundedBox(p, QRectF(rect()), dp(m_radius), m_fill, m_edge);
    }

private:
    QColor m_fill;
    QColor m_edge;
    qreal m_radius;
};

// The 5 px bar of what has arrived, filled from the start edge.
class BonusPageProgress : public QWidget {
public:
    // The share is clamped to 0..1, so an arrival larger than the promise, say 1.3, fills the bar
    // exactly and never paints past the track.
    explicit BonusPageProgress(double share) : m_share(std::clamp(share, 0.0, 1.0)) {
        setFixedHeight(dpi(5));
        setMinimumWidth(dpi(60));
        setObjectName(QStringLiteral("bonusProgress"));
    }
    double share() const { return m_share; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF track(rect());
        paintRoundedBox(p, track, track.height() / 2, T::soft, Roles::none());
        // With nothing arrived the bare track stays. Otherwise the fill is the track's width times
        // the share: 0.4 of a 200 px track paints 80 px, measured from the side that the layout
        // direction calls the start.
        if (m_share <= 0)
            return;
        const PaintDirection dir(this);
        paintRoundedBox(p, dir.atStart(track, track.width() * m_share), track.height() / 2,
                        T::green, Roles::none());
    }

private:
    double m_share;
};

// A row of the table: a hairline above it.
class BonusPageRowFrame : public QWidget {
protected:
    // The line is painted on the row's own top edge and takes no layout space, so rows can sit in
    // the card with no spacing between them.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(QRectF(0, 0, width(), dp(1)), T::line);
    }
};

}  // namespace

// Builds the parts that last as long as the page and leaves the changing content to refresh(). The
// container is kept by reference and handed to the modals later, so it must outlive the page. The
// view holder is created in the initializer list because the grouping tabs below already read its
// input.
BonusPage::BonusPage(ProviderContainer& container, QWidget* parent)
    : QWidget(parent),
      m_container(container),
      m_view(new BonusWorklistViewHolder(container, this)) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The page follows its own width: wide above 900, stacked below.
    auto* scope = new PosLayoutScope;
    outer->addWidget(scope);
    auto* scroll = new QScrollArea;
    // The inner widget follows the viewport's width, which lets the table columns share the space;
    // the height is left to scroll.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);
    scope->setChild(scroll);
    auto* inner = new QWidget;
    scroll->setWidget(inner);
    m_body = new QVBoxLayout(inner);
    m_body->setContentsMargins(dpi(20), dpi(16), dpi(20), dpi(16));
    m_body->setSpacing(dpi(12));

    auto* hero = new PageHero(
        QStringLiteral("بونص المندوبين"), PosIcon::gift,
        {PageButtonOptions{.label = QStringLiteral("تصدير التقرير"),
                           .icon = PosIcon::download,
                           .onTap =
                               [this] {
                                   showReportExportModal(this, m_container, ReportKind::repBonus,
                                                         QStringLiteral("تصدير بونص المندوبين"));
                               },
                           .kind = Tone::plain},
         PageButtonOptions{.label = QStringLiteral("مندوب جديد"),
                           .icon = PosIcon::plus,
                           .onTap = [this] { showRepFormModal(this, m_container, std::nullopt); },
                           .kind = Tone::plain},
         PageButtonOptions{.label = QStringLiteral("استلام بونص"),
                           .icon = PosIcon::box,
                           .onTap = [this] { showReceiveBonusModal(this, m_container); },
                           .kind = Tone::accent}});
    hero->setObjectName(QStringLiteral("bonusHero"));
    m_body->addWidget(hero);

    // No member points at this holder. refresh() finds it by its object name, so the name here and
    // the one there must stay the same.
    auto* statsHolder = new QWidget;
    statsHolder->setObjectName(QStringLiteral("bonusStats"));
    new QVBoxLayout(statsHolder);
    statsHolder->layout()->setContentsMargins(0, 0, 0, 0);
    m_body->addWidget(statsHolder);

    m_bars = new QWidget;
    auto* bars = new QVBoxLayout(m_bars);
    bars->setContentsMargins(0, 0, 0, 0);
    bars->setSpacing(dpi(10));
    // The text goes to the holder and the page does not filter anything itself. The field sits
    // outside the rebuilt list, so the refresh that follows a keystroke leaves it and its cursor
    // alone.
    auto* search = new PageSearchField([this](const QString& text) { m_view->setSearch(text); });
    search->setObjectName(QStringLiteral("bonusSearch"));
    // The enum travels as an int inside a QVariant and is cast back in the tab handler, so both
    // places must use the same enum.
    PageTabsItems groupings{
        {QVariant(static_cast<int>(BonusGrouping::rep)), QStringLiteral("بالمندوب")},
        {QVariant(static_cast<int>(BonusGrouping::product)), QStringLiteral("بالمادة")}};
    auto* tabs = new PageTabs(
        QVariant(static_cast<int>(m_view->input().grouping)), groupings,
        [this](const QVariant& value) {
            // The handler is passed to the constructor before the tabs pointer has a value, so it
            // finds the control by name at click time. The selected tab is moved first, and then
            // the holder is told.
            if (auto* t = findChild<PageTabs*>(QStringLiteral("bonusGrouping")))
                t->setValue(value);
            m_view->setGrouping(static_cast<BonusGrouping>(value.toInt()));
        },
        Tone::plain);
    tabs->setObjectName(QStringLiteral("bonusGrouping"));
    // Each tab is named after its grouping's number, which gives it a name that does not depend on
    // its label.
    for (PageTab* tab : tabs->tabs())
        tab->setObjectName(QStringLiteral("bonusGrouping%1").arg(tab->value().toInt()));
    bars->addWidget(new FilterBar({search, tabs}));
    m_chips = new QWidget;
    m_chips->setObjectName(QStringLiteral("bonusChips"));
    // Chips wrap onto a second line on narrow screens instead of shrinking.
    new FlowLayout(m_chips, dp(8), dp(8));
    bars->addWidget(m_chips);
    m_body->addWidget(m_bars);

    auto* list = new QWidget;
    m_list = new QVBoxLayout(list);
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(0);
    m_body->addWidget(list);
    // The stretch takes the spare height, so a short list stays at the top instead of spreading
    // down the page.
    m_body->addStretch(1);

    // Rows are built differently for phones, so crossing that limit needs a full rebuild. Other
    // width changes are left to the layouts, which saves recreating every row while a window is
    // being dragged.
    connect(scope, &PosLayoutScope::changed, this, [this](const PosLayout& layout) {
        if (layout.isPhone() == m_narrow)
            return;
        m_narrow = layout.isPhone();
        refresh();
    });
    // Read before the first refresh(), which needs to know which row layout to build. Without it
    // the first build would use the default, wide layout.
    m_narrow = scope->layout().isPhone();

    connect(m_view, &StateHolderBase::changed, this, [this] { refresh(); });
    connect(m_view, &BonusWorklistViewHolder::refused, this, &BonusPage::refused);
    refresh();
}

// Used by the row buttons at press time, so they act on the commitment as the holder knows it then
// and not on the values the row was drawn with.
BonusCommitment BonusPage::commitmentOf(const QString& id) const {
    return m_view->commitmentOf(id);
}

// Compares the labels on screen with the wanted ones, in order. A changed text, a new chip or a
// different order rebuilds them all, while equal labels lead to an update of the selected marks
// alone.
void BonusPage::showChips(const BonusWorklistView& v) {
    QStringList shown;
    QStringList wanted;
    for (const BonusChip& c : m_shownChips)
        shown.append(c.label);
    for (const BonusChip& c : v.chips)
        wanted.append(c.label);
    // Only new counts rebuild the chips; a new choice keeps them (and the
    // focus on the chip that was pressed).
    if (shown != wanted) {
        clearLayout(m_chips->layout());
        for (const BonusChip& chip : v.chips) {
            // Copied out because the handler runs long after this loop, when the chip it came from
            // may be gone.
            const BonusFilter filter = chip.filter;
            auto* c = new PageChip({.label = chip.label,
                                    .selected = chip.selected,
                                    .onTap = [this, filter] { m_view->setFilter(filter); }});
            c->setObjectName(QStringLiteral("bonusChip%1").arg(static_cast<int>(filter)));
            m_chips->layout()->addWidget(c);
        }
    } else {
        // Finds each chip by the name it got when it was built, made from the filter's number. The
        // two name patterns must stay alike, or the selection would stop following the filter.
        for (const BonusChip& chip : v.chips)
            if (auto* c = m_chips->findChild<PageChip*>(
                    QStringLiteral("bonusChip%1").arg(static_cast<int>(chip.filter))))
                c->setSelected(chip.selected);
    }
    // Stored after both branches, so the next comparison is against what is now on screen.
    m_shownChips = v.chips;
}

// Pressing the header only asks the holder to toggle the group. The chevron and the rows change
// when the holder's signal brings refresh() back and a new header is made.
QWidget* BonusPage::groupHeader(const BonusWorklistGroup& g) {
    // The handler needs its own copy of the key, since the group belongs to view data that can be
    // replaced while the header still stands.
    const QString key = g.key;
    auto* header = new HoverButton([this, key] { m_view->toggleGroup(key); });
    header->setObjectName(QStringLiteral("bonusGroup:") + key);
    header->setAccessibleName(g.label);
    header->setFocusRadius(0);
    header->setPainter([](QPainter& p, const QRectF& r, const HoverButton::Look& look) {
        p.fillRect(r, T::mix(T::surfaceLow, T::hoverTint, look.hover));
        p.fillRect(QRectF(r.left(), r.top(), r.width(), dp(1)), T::line);
    });
    auto* line = new QHBoxLayout(header);
    line->setContentsMargins(dpi(18), dpi(10), dpi(18), dpi(10));
    line->setSpacing(dpi(8));
    line->addWidget(new Ic(g.collapsed ? PosIcon::chevL : PosIcon::chevD, 16, T::muted));
    line->addWidget(
        new Ic(m_view->input().grouping == BonusGrouping::rep ? PosIcon::users : PosIcon::box, 16,
               T::brand));
    auto* label = bonusPageText(g.label, 13, T::ink, 700);
    // The label takes all the width left over and stays on one line, so a long name cannot push
    // the count away or make the header taller.
    label->setSingleLine(true);
    line->addWidget(label, 1);
    line->addWidget(bonusPageText(g.count, 11.5, T::muted, 600));
    return header;
}

// Creates the five cells once and then places them in one of two ways: side by side under the
// table head, or stacked for a phone. The cells go in column order, since both ways look up their
// column by the cell's index.
QWidget* BonusPage::row(const BonusWorklistRow& r) {
    auto* frame = new BonusPageRowFrame;
    frame->setObjectName(QStringLiteral("bonusRow:") + r.commitmentId);

    // The five cells, in column order.
    QList<QWidget*> cells;
    // Stacks the given widgets in a new box that becomes their parent. The spacing is unscaled:
    // the 4 passed for the owed cell goes through dpi() here.
    const auto column = [](QList<QWidget*> parts, int spacing = 2) {
        auto* box = new QWidget;
        auto* c = new QVBoxLayout(box);
        c->setContentsMargins(0, 0, 0, 0);
        c->setSpacing(dpi(spacing));
        for (QWidget* w : parts)
            c->addWidget(w);
        return box;
    };

    auto* name = new QWidget;
    auto* nameLine = new QHBoxLayout(name);
    nameLine->setContentsMargins(0, 0, 0, 0);
    nameLine->setSpacing(dpi(10));
    // The goods flag decides the tile's colour and icon here and, further down, which modal the
    // main button opens.
    auto* tile = new BonusPageBox(r.goods ? T::brandSoft : T::orangeSoft, 10);
    tile->setObjectName(r.goods ? QStringLiteral("bonusTileGoods")
                                : QStringLiteral("bonusTileCash"));
    tile->setFixedSize(dpi(36), dpi(36));
    auto* tileLayout = new QVBoxLayout(tile);
    tileLayout->setContentsMargins(0, 0, 0, 0);
    tileLayout->addWidget(
        new Ic(r.goods ? PosIcon::box : PosIcon::wallet, 18, r.goods ? T::brand : T::orange), 0,
        Qt::AlignCenter);
    nameLine->addWidget(tile, 0, Qt::AlignTop);
    QList<QWidget*> nameTexts{bonusPageText(r.title, 13, T::ink, 700)};
    // The subtitle is optional; without it no label is made, so no empty line is left under the
    // title.
    if (r.subtitle)
        nameTexts.append(bonusPageText(*r.subtitle, 11, T::muted, 500));
    nameLine->addWidget(column(nameTexts), 1);
    cells.append(name);

    QList<QWidget*> owed{bonusPageText(r.owed, 13, T::ink, 700)};
    // The bar depends on the progress text. With text but no number it is drawn empty, because the
    // missing share counts as 0.
    if (r.progressText) {
        owed.append(bonusPageText(*r.progressText, 11, T::muted, 500));
        owed.append(new BonusPageProgress(r.progress.value_or(0)));
    }
    cells.append(column(owed, 4));

    auto* doc = bonusPageText(r.list, 12, T::ink, 600);
    cells.append(column({doc, bonusPageText(r.promised, 11, T::muted, 500)}));

    const auto [fill, ink] = bonusPageBadgeColours(r.badge.age);
    auto* badge = new BonusPageBox(fill, 9);
    badge->setObjectName(QStringLiteral("bonusDue:") + r.commitmentId);
    auto* badgeLines = new QVBoxLayout(badge);
    badgeLines->setContentsMargins(dpi(10), dpi(5), dpi(10), dpi(5));
    badgeLines->setSpacing(dpi(1));
    badgeLines->addWidget(bonusPageText(r.badge.date, 12, ink, 700));
    badgeLines->addWidget(bonusPageText(r.badge.status, 11, ink, 600));
    if (r.badge.deferred)
        badgeLines->addWidget(bonusPageText(*r.badge.deferred, 11, ink, 500));
    // The wrapper's stretch keeps the badge as wide as its text. Placed straight into the row, the
    // badge's fill would spread over the whole column.
    auto* due = new QWidget;
    auto* dueLine = new QHBoxLayout(due);
    dueLine->setContentsMargins(0, 0, 0, 0);
    dueLine->addWidget(badge);
    dueLine->addStretch(1);
    cells.append(due);

    const QString id = r.commitmentId;
    PageButtonOptions primary;
    // Goods open the receive modal with the representative's and the commitment's ids, where the
    // button at the top of the page opens the same modal with neither. Cash opens the cash modal
    // with the whole commitment.
    if (r.goods) {
        primary = {.label = QStringLiteral("استلام"), .icon = PosIcon::box, .onTap = [this, id] {
                       const BonusCommitment c = commitmentOf(id);
                       showReceiveBonusModal(this, m_container, c.repId, c.id);
                   }};
    } else {
        primary = {.label = QStringLiteral("تسجيل"), .icon = PosIcon::wallet, .onTap = [this, id] {
                       showCashBonusModal(this, m_container, commitmentOf(id));
                   }};
    }
    // Set after the branches because each of them assigns the whole options struct, which would
    // overwrite an earlier value.
    primary.kind = Tone::plain;
    auto* actions = new QWidget;
    auto* actionLine = new QHBoxLayout(actions);
    actionLine->setContentsMargins(0, 0, 0, 0);
    actionLine->setSpacing(dpi(6));
    actionLine->addStretch(1);
    auto* act = new PageButton(primary);
    act->setObjectName(QStringLiteral("bonusAct:") + id);
    actionLine->addWidget(act);
    auto* date = new PageIconButton(PosIcon::calendar, {}, QStringLiteral("تعديل الموعد"));
    date->setObjectName(QStringLiteral("bonusDate:") + id);
    // The pointer becomes null if a refresh destroys the button, and reschedule() then falls back
    // to the page as the anchor.
    QPointer<PageIconButton> anchor(date);
    // Set after construction so the button can anchor the picker.
    date->setOnTap([this, id, anchor] { reschedule(commitmentOf(id), anchor); });
    actionLine->addWidget(date);
    // The view decides whether a write-off is offered; the page makes no check of its own here.
    if (r.writeOffShown) {
        auto* off = new PageIconButton(
            PosIcon::close, [this, id] { writeOff(commitmentOf(id)); },
            QStringLiteral("شطب الالتزام"), true);
        off->setObjectName(QStringLiteral("bonusWriteOff:") + id);
        actionLine->addWidget(off);
    }
    cells.append(actions);

    const PageTableColumns& columns = bonusPageColumns();
    if (!m_narrow) {
        auto* line = new QHBoxLayout(frame);
        line->setContentsMargins(dpi(18), dpi(12), dpi(18), dpi(12));
        line->setSpacing(0);
        for (int i = 0; i < cells.size(); ++i) {
            // Ignored: the columns take the head's shares, not their content's.
            cells[i]->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            line->addWidget(cells[i], columns[i].flex, Qt::AlignVCenter);
        }
        return frame;
    }
    // A phone: the name on its own line, every other cell under its caption.
    auto* stack = new QVBoxLayout(frame);
    stack->setContentsMargins(dpi(14), dpi(12), dpi(14), dpi(12));
    stack->setSpacing(dpi(8));
    stack->addWidget(cells[0]);
    // Cell 0 is already placed, so the loop starts at 1. The actions cell has an empty caption and
    // gets the full width; the others stand beside a caption of fixed width, which keeps their
    // values in one line down the row.
    for (int i = 1; i < cells.size(); ++i) {
        if (columns[i].caption.isEmpty()) {
            stack->addWidget(cells[i]);
            continue;
        }
        auto* captioned = new QHBoxLayout;
        captioned->setSpacing(dpi(10));
        auto* caption = bonusPageText(columns[i].caption, 11, T::muted, 700);
        caption->setFixedWidth(dpi(110));
        captioned->addWidget(caption, 0, Qt::AlignTop);
        captioned->addWidget(cells[i], 1);
        stack->addLayout(captioned);
    }
    return frame;
}

// Runs once from the constructor, on each change of the holder and when the phone layout flips.
// The stats and the list are cleared and rebuilt, while the bars are kept and just updated.
void BonusPage::refresh() {
    const BonusWorklistView& v = m_view->state();

    auto* statsHolder = findChild<QWidget*>(QStringLiteral("bonusStats"));
    clearLayout(statsHolder->layout());
    QList<StatCard*> cards;
    // Icons are paired with the stats by position, so the view must give at most four and keep
    // their order. The second stat is accented unless it warns: index 1 gives accent, and index 1
    // with warn set gives warn.
    const PosIcon icons[] = {PosIcon::users, PosIcon::box, PosIcon::wallet, PosIcon::alert};
    for (int i = 0; i < v.stats.size(); ++i) {
        const BonusStat& s = v.stats[i];
        cards.append(
            new StatCard({.label = s.label,
                          .value = s.value,
                          .color = std::nullopt,
                          .icon = icons[i],
                          .unit = s.unit,
                          .tone = s.warn ? Tone::warn : (i == 1 ? Tone::accent : Tone::plain)}));
    }
    statsHolder->layout()->addWidget(new StatGrid(cards));

    // Hidden and not removed, so the search text and the chosen grouping are still there when the
    // bars come back.
    m_bars->setVisible(v.barsShown);
    showChips(v);

    clearLayout(m_list);
    // A set subtitle is the signal for the empty state. The list has already been cleared by then,
    // so returning early leaves just the message.
    if (v.emptySubtitle) {
        auto* empty =
            new PageEmpty(PosIcon::check, QStringLiteral("لا ذمة مفتوحة"), *v.emptySubtitle);
        empty->setObjectName(QStringLiteral("bonusEmpty"));
        m_list->addWidget(empty);
        return;
    }
    auto* card = new PageCard;
    card->setObjectName(QStringLiteral("bonusTable"));
    // A phone gets no head, because there row() writes the captions beside the values.
    if (!m_narrow) {
        auto* head = new PageTableHead(bonusPageColumns());
        head->setObjectName(QStringLiteral("bonusTableHead"));
        card->addChild(head);
    }
    for (const BonusWorklistGroup& g : v.groups) {
        card->addChild(groupHeader(g));
        // The collapsed flag is not tested here. What appears under a header is exactly what the
        // view put into the group's rows.
        for (const BonusWorklistRow& r : g.rows)
            card->addChild(row(r));
    }
    m_list->addWidget(card);
}

// The row handler passes a temporary commitment that is gone when this returns, while the picker
// answers later. That is why the id is copied and the reference is not captured. No chosen day
// means no change.
void BonusPage::reschedule(const BonusCommitment& commitment, QWidget* anchor) {
    const QString id = commitment.id;
    QPointer<BonusPage> self(this);
    showPosDayPicker(this, anchorRectOf(anchor ? anchor : this), commitment.expectedBy,
                     [self, id](std::optional<QDate> day) {
                         if (self && day)
                             self->m_view->reschedule(id, *day);
                     });
}

// The posting context is fetched before the question is asked, and without one no dialog opens.
// The same context is then used for the write-off, so the entry is made with what held when the
// user was asked.
void BonusPage::writeOff(const BonusCommitment& commitment) {
    const auto context = m_view->postingContext();
    if (!context)
        return;
    const PostingContext ctx = *context;
    const QString id = commitment.id;
    QPointer<BonusPage> self(this);
    showPosConfirm(
        this, bonus_worklist_view::writeOffMessage(commitment), QStringLiteral("شطب"),
        QStringLiteral("شطب الالتزام"),
        {.subtitle = {},
         .consequence = QStringLiteral("الشطب قرار يُسجَّل باسمك ولا يُحذف — التصحيح قيد معاكس."),
         .tone = Tone::danger},
        [self, id, ctx](std::optional<bool> confirmed) {
            // An empty answer counts as no, and a page destroyed while the dialog was open ends
            // the matter without a call.
            if (self && confirmed.value_or(false))
                self->m_view->writeOff(id, ctx);
        });
}

// Shows the text sent by the holder's refused signal as a long-lasting warning of up to three
// lines. If no messenger is found for this page, nothing is shown.
void BonusPage::refused(const QString& text) {
    if (auto* messenger = FloatingMessenger::of(this)) {
        FloatingMessageOptions options;
        options.text = text;
        options.warning = true;
        options.durationMs = FloatingMessageOptions::kLongMs;
        options.maxLines = 3;
        messenger->show(options);
    }
}

}  // namespace velora
