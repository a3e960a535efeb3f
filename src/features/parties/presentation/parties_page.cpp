/*
 * Builds the page that lists customers, suppliers and representatives, one tab at a time, with
 * stat cards, filters, a table and a floating add button. The holder sends a view snapshot to
 * show(), which rebuilds the sections whose input changed and then refills the table; tabs,
 * search, sort, filters and taps on customers or suppliers go back to the holder, whose changed
 * signal brings the next snapshot. Cell texts and painters read m_view at paint time, so m_view
 * has to be set before a model is reset. An open customer or supplier adds one model row beneath
 * it that carries the drawer widget, so model row numbers and view row numbers differ below that
 * point.
 */
#include "features/parties/presentation/parties_page.h"

#include <QHBoxLayout>
#include <QListView>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include "core/providers/provider_container.h"
#include "core/session/session_providers.h"
#include "domain/common/bidi_text.h"
#include "domain/common/iqd.h"
#include "domain/parties/party_ref.h"
#include "features/navigation/application/navigation_providers.h"
#include "features/parties/presentation/party_forms.h"
#include "kit/icon/ic.h"
#include "kit/layout/flow_layout.h"
#include "kit/layout/layout_clearing.h"
#include "kit/nav/filter_bar.h"
#include "kit/nav/page_search_field.h"
#include "kit/nav/page_select.h"
#include "kit/overlay/overlay_route.h"
#include "kit/page/layout_watch_p.h"
#include "kit/page/page_avatar.h"
#include "kit/page/page_body.h"
#include "kit/page/page_button.h"
#include "kit/page/page_chip.h"
#include "kit/page/page_empty.h"
#include "kit/page/page_fab.h"
#include "kit/page/page_hero.h"
#include "kit/page/page_icon_button.h"
#include "kit/page/page_pill.h"
#include "kit/page/page_table.h"
#include "kit/page/page_table_head.h"
#include "kit/page/page_table_model.h"
#include "kit/page/page_tabs.h"
#include "kit/page/stat_card.h"
#include "kit/page/stat_grid.h"
#include "kit/text/shaped_text.h"
#include "kit/text/text_block.h"
#include "kit/theme/app_text.h"
#include "kit/theme/colour_roles.h"
#include "kit/theme/display_scale.h"

#include <QLineEdit>

namespace velora {

namespace {

// These index the per-tab arrays of tables, models, drawer delegates and drawer rows, so the three
// values must stay 0 to 2.
constexpr int kPartiesCustomers = 0;
constexpr int kPartiesSuppliers = 1;
constexpr int kPartiesReps = 2;

// Index 5 takes the sixth category colour, so reordering that list changes the chronic customer's
// colours here.
QColor partiesTeal() {
    return Roles::categoryChoices[5];
}

// The colour a text of the parties page is drawn in.
QColor partiesColour(Tone ink) {
    switch (ink) {
        case Tone::plain:
            return T::ink;
        case Tone::muted:
            return T::muted;
        case Tone::ok:
            return T::greenDark;
        case Tone::warn:
            return T::orange;
        case Tone::danger:
            return T::danger;
        case Tone::accent:
            return T::brand;
    }
    // Catches a value outside the listed tones, which is then drawn like plain text.
    return T::ink;
}

// The kind's pill colours: wholesale blue, chronic teal, walk-in grey.
std::pair<QColor, QColor> partiesKindColours(CustomerKind kind) {
    // The pair is ink first and fill second; the painters and the drawer unpack it in that order.
    switch (kind) {
        case CustomerKind::wholesale:
            return {T::brand, T::brandSoft};
        case CustomerKind::chronic:
            // The fill is the same teal at alpha 0x1F, which is 31 of 255 or about 12 percent, so
            // pill and text share one hue.
            return {partiesTeal(), T::withAlpha(partiesTeal(), 0x1F)};
        case CustomerKind::walkIn:
            return {T::ink2, T::soft};
    }
    return {T::ink2, T::soft};
}

// Ink and fill of a rating pill, in the same order as partiesKindColours(). An unrated supplier
// and an unknown value both come out muted on soft grey.
std::pair<QColor, QColor> partiesRatingColours(SupplierRating rating) {
    switch (rating) {
        case SupplierRating::a:
            return {T::greenDark, T::greenSoft};
        case SupplierRating::b:
            return {T::brand, T::brandSoft};
        case SupplierRating::c:
            return {T::orangeDeep, T::orangeSoft};
        case SupplierRating::unrated:
            return {T::muted, T::soft};
    }
    return {T::muted, T::soft};
}

// The start edge is resolved here, right for right-to-left and left otherwise. AlignAbsolute tells
// Qt not to mirror it again; without it a right-to-left page could flip the text back to the wrong
// side.
Qt::Alignment partiesStart(Qt::LayoutDirection direction) {
    return (direction == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute;
}

// Up to two lines stacked at the start edge of a cell, centred vertically.
void partiesPaintLines(QPainter& p, const QRectF& cell, Qt::LayoutDirection direction,
                       const QList<std::pair<QString, TextStyle>>& lines,
                       const QList<bool>& leftToRight = {}) {
    // The lines are shaped before anything is drawn, because the block can be centred only once
    // its full height is known. Heights of 20 and 14 make 34, so in a cell centred at y = 30 the
    // first line starts at 13 and the second at 33.
    QList<ShapedText> shaped;
    qreal height = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        ShapedTextOptions options;
        options.width = std::floor(cell.width());
        options.singleLine = true;
        // This sets the reading order inside the line, not its place: drawing below still aligns
        // to the page's start edge. A phone number therefore reads left to right yet sits at the
        // right on a right-to-left page. Lines without an entry in leftToRight follow the page.
        options.direction = i < leftToRight.size() && leftToRight[i] ? Qt::LeftToRight : direction;
        shaped.append(ShapedText::shape(lines[i].first, lines[i].second, options));
        height += shaped.last().height();
    }
    qreal top = cell.center().y() - height / 2;
    for (const ShapedText& line : shaped) {
        line.draw(p, QRectF(cell.left(), top, cell.width(), line.height()),
                  partiesStart(direction));
        top += line.height();
    }
}

// A bare column without margins or gaps that holds one replaceable section. partiesReplace() needs
// the layout made here.
QWidget* partiesBox(QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    return box;
}

// Swaps the whole content of a box; a null child leaves it empty. The layout gives the child its
// parent, so callers can build it without one. A widget that must survive the swap has to be moved
// out first, as buildFilters() does with the search field.
void partiesReplace(QWidget* box, QWidget* child) {
    clearLayout(box->layout());
    if (child)
        box->layout()->addWidget(child);
}

// The rows of a parties table, read from the page's view as they are
// painted: a keystroke refills no list of cells.
class PartiesTableModel : public QAbstractTableModel {
public:
    using Cell = std::function<PageTableCell(int row, int column)>;

    // The column count is fixed for the model's life; rows, cell source and selection arrive
    // together through reset().
    PartiesTableModel(int columns, QObject* parent)
        : QAbstractTableModel(parent), m_columns(columns) {}

    // Replaces rows, cell source and selection between the begin and end calls, so views never see
    // a mix of old and new. A reset also makes a view drop its current index and its index
    // widgets, which is why fillTable() saves the current row beforehand and attaches the drawer
    // afterwards.
    void reset(int rows, Cell cell, std::optional<int> selected) {
        beginResetModel();
        m_rows = rows;
        m_cell = std::move(cell);
        m_selected = selected;
        endResetModel();
    }
    // The table is flat: a valid parent is a cell, and cells have no children.
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : m_rows;
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : m_columns;
    }
    QVariant data(const QModelIndex& index, int role) const override {
        // An emptied model holds no cell source, and calling an empty std::function would throw,
        // hence the test of m_cell.
        if (!index.isValid() || index.row() >= m_rows || !m_cell)
            return {};
        // An empty selection equals no row, so nothing is marked. The open row lies above the
        // drawer's row, so its number is the same in the view and in the model and needs no shift.
        if (role == page_table_role::selected)
            return m_selected == index.row();
        // The cell is built afresh for each role asked for, so the source has to stay cheap and
        // free of side effects.
        switch (role) {
            case Qt::DisplayRole:
                return m_cell(index.row(), index.column()).text;
            case page_table_role::look:
                return static_cast<int>(m_cell(index.row(), index.column()).look);
            case Qt::ForegroundRole: {
                const auto color = m_cell(index.row(), index.column()).color;
                return color ? QVariant(*color) : QVariant();
            }
            default:
                return {};
        }
    }

private:
    int m_columns;
    int m_rows = 0;
    Cell m_cell;
    std::optional<int> m_selected;
};

// A row of the table that holds the open partner's drawer: no paint of its
// own, as tall as the drawer.
class PartiesDrawerDelegate : public QStyledItemDelegate {
public:
    explicit PartiesDrawerDelegate(QObject* parent) : QStyledItemDelegate(parent) {}
    // The delegate outlives its drawers, which fillTable() deletes and rebuilds. The guarded
    // pointer turns null when a drawer goes, and the row then measures zero high instead of
    // reading a dead widget.
    QPointer<QWidget> drawer;

    void paint(QPainter*, const QStyleOptionViewItem&, const QModelIndex&) const override {}
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        // Before the list is laid out the option may carry no width. The stand-by width of 600
        // gives a usable first height, and the later doItemsLayout() calls measure again.
        const int width = option.rect.width() > 0 ? option.rect.width() : dpi(600);
        if (!drawer)
            return {width, 0};
        const int h = drawer->hasHeightForWidth() ? drawer->heightForWidth(width)
                                                  : drawer->sizeHint().height();
        return {width, h};
    }
};

// The drawer's frame: a white panel under a brand top border.
class PartiesDrawerFrame : public QWidget {
public:
    explicit PartiesDrawerFrame(QWidget* parent = nullptr) : QWidget(parent) {
        setObjectName(QStringLiteral("partiesDrawer"));
    }
    // The drawer's head is a flow layout whose buttons can wrap, so the height has to be worked
    // out from the width.
    bool hasHeightForWidth() const override { return true; }
    // Both the drawer's row and fitTable() size themselves by this number, so the row and the
    // table agree on the drawer's height. Without a layout the plain size hint answers.
    int heightForWidth(int width) const override {
        return layout() ? layout()->totalHeightForWidth(width) : sizeHint().height();
    }

protected:
    // The two strips are painted inside the widget over the base fill. The 16 and 14 unit margins
    // set in buildDrawer() keep the content clear of them.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Roles::surface.base);
        p.fillRect(QRectF(0, 0, width(), dp(2)), Roles::accent.base);
        p.fillRect(QRectF(0, height() - dp(1), width(), dp(1)), T::line);
    }
};

// The figures of a drawer: equal cells divided by thin lines.
class PartiesFigures : public QWidget {
public:
    // Each figure becomes a label over a value in its own cell, and the cells share the width with
    // equal stretch. An empty list leaves just the padding and the top line.
    PartiesFigures(const QList<PartiesFigure>& figures, QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("drawerFigures"));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, dpi(10), 0, dpi(10));
        row->setSpacing(0);
        for (qsizetype i = 0; i < figures.size(); ++i) {
            auto* cell = new QWidget(this);
            auto* column = new QVBoxLayout(cell);
            column->setContentsMargins(dpi(14), 0, dpi(14), 0);
            column->setSpacing(dpi(4));
            auto* label =
                new TextBlock(figures[i].label, AppText::sans(12).withColor(T::muted), cell);
            label->setSingleLine(true);
            // A figure or a date is isolated left to right; a value with
            // Arabic words in it ("آجل 30 يوم", a city) keeps its own order.
            auto* value = new TextBlock(
                isolate(figures[i].value),
                AppText::mono(16).withWeight(700).withColor(partiesColour(figures[i].ink)), cell);
            value->setObjectName(QStringLiteral("drawerFigure%1").arg(i));
            value->setSingleLine(true);
            column->addWidget(label);
            column->addWidget(value);
            row->addWidget(cell, 1);
            // Kept so that paintEvent() can place the dividers from the cells' laid-out geometry.
            m_cells.append(cell);
        }
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // Starting at 1 puts a divider before each cell except the first, so three figures get two
        // lines.
        for (qsizetype i = 1; i < m_cells.size(); ++i) {
            const QRect r = m_cells[i]->geometry();
            // The leading edge is on the right in a right-to-left row. QRect::right() is left +
            // width - 1, so one is added to reach the true edge: a cell at 100 that is 80 wide
            // gives 179, and the line stands at 180.
            const qreal x = layoutDirection() == Qt::RightToLeft ? r.right() + 1 : r.left();
            // The inset of 10 at both ends matches the row's vertical margins, so a divider is as
            // tall as the cells.
            p.fillRect(QRectF(x, dp(10), dp(1), height() - dp(20)), T::line);
        }
        p.fillRect(QRectF(0, 0, width(), dp(1)), T::line);
    }

private:
    QList<QWidget*> m_cells;
};

// Makes one drawer button; a primary one takes the accent look. The name matters beyond styling,
// since fillTable() finds the statement button by it to set the tab order.
PageButton* partiesAction(const QString& name, const QString& label, PosIcon icon,
                          std::function<void()> onTap, bool primary, QWidget* parent) {
    auto* button = new PageButton(PageButtonOptions{.label = label,
                                                    .icon = icon,
                                                    .onTap = std::move(onTap),
                                                    .kind = primary ? Tone::accent : Tone::plain,
                                                    .phone = PagePhoneButton::stretch},
                                  parent);
    button->setObjectName(name);
    return button;
}

TextBlock* partiesText(const QString& name, const QString& text, const TextStyle& style,
                       QWidget* parent) {
    auto* block = new TextBlock(text, style, parent);
    block->setObjectName(name);
    block->setSingleLine(true);
    return block;
}

}  // namespace

// Builds the parts that live as long as the page, then shows the holder's first state at the very
// end. show() touches the tables, the menu, the add button and the backdrop, so these must exist
// before that call and before the holder's signal is connected.
PartiesPage::PartiesPage(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), m_container(container) {
    setObjectName(QStringLiteral("partiesPage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_body = new PageBody(this);
    layout->addWidget(m_body);
    // The boxes stay in place for the page's life and only their content is swapped, so the order
    // of sections is settled once by the addSection() calls.
    m_heroBox = partiesBox(nullptr);
    m_tabsBox = partiesBox(nullptr);
    m_statsBox = partiesBox(nullptr);
    m_filterBox = partiesBox(nullptr);
    m_tableBox = partiesBox(nullptr);
    m_tableBox->setObjectName(QStringLiteral("partiesTableBox"));
    m_body->addSection(m_heroBox);
    m_body->addSection(m_tabsBox);
    m_body->addSection(m_statsBox);
    m_body->addSection(m_filterBox);
    m_body->addSection(m_tableBox);
    // Room under the last row, so the add button never covers it.
    auto* room = new QWidget;
    room->setFixedHeight(dpi(96));
    m_body->addSection(room);

    // A hidden parent for widgets that are not laid out on the page: the avatars and pills the
    // cell painters draw from, and the search field while its filter bar is being replaced.
    m_stamps = new QWidget(this);
    m_stamps->setObjectName(QStringLiteral("partiesStamps"));
    m_stamps->hide();

    m_holder = new PartiesPageViewHolder(container, this);
    m_menu = new PartiesAddMenu(*container.read(clockProvider), this);

    // Made once and moved from bar to bar, so the typed text survives a tab change. It is given a
    // parent when the first buildFilters() moves it under m_stamps.
    m_search = new PageSearchField([this](const QString& text) { m_holder->setSearch(text); }, 260);
    m_search->setObjectName(QStringLiteral("partiesSearch"));
    m_search->edit()->setObjectName(QStringLiteral("partiesSearchInput"));
    m_search->edit()->setPlaceholderText(QStringLiteral("ابحث بالاسم أو الهاتف"));

    buildTables();

    // Lies over the page while the add menu is open and catches the presses beside the menu, which
    // eventFilter() turns into closing it.
    m_backdrop = new QWidget(this);
    m_backdrop->setObjectName(QStringLiteral("partiesBackdrop"));
    m_backdrop->setAttribute(Qt::WA_StyledBackground);
    {
        QPalette palette = m_backdrop->palette();
        palette.setColor(QPalette::Window, Roles::phoneScrim);
        m_backdrop->setPalette(palette);
        m_backdrop->setAutoFillBackground(true);
    }
    m_backdrop->installEventFilter(this);
    m_backdrop->hide();

    // The order here is the order of m_items, of the names below and of the menu's shown() flags.
    // It also decides the stacking: placeFab() puts the first item lowest.
    const std::array<std::pair<QString, PartiesTab>, 3> items{{
        {QStringLiteral("إضافة عميل"), PartiesTab::customer},
        {QStringLiteral("إضافة مذخر"), PartiesTab::supplier},
        {QStringLiteral("إضافة مندوب"), PartiesTab::rep},
    }};
    const std::array<QString, 3> names{QStringLiteral("partiesAddCustomer"),
                                       QStringLiteral("partiesAddSupplier"),
                                       QStringLiteral("partiesAddRep")};
    for (int i = 0; i < 3; ++i) {
        // Copied out because the lambda below runs long after the local items array is gone.
        const PartiesTab kind = items[i].second;
        auto* item = new PageButton(PageButtonOptions{.label = items[i].first,
                                                      .icon = parties_page::tabIcon(kind),
                                                      .onTap = [this, kind] { add(kind); },
                                                      .kind = Tone::plain,
                                                      .pill = true,
                                                      .phone = PagePhoneButton::stretch},
                                    this);
        item->setObjectName(names[i]);
        item->hide();
        m_items[i] = item;
    }
    // This tap handler lasts until the first show(), which sets it again according to the right to
    // manage.
    m_fab = new PageFab(
        QStringLiteral("إضافة"), [this] { m_menu->toggle(); }, this);
    m_fab->setObjectName(QStringLiteral("partiesAdd"));

    connect(m_menu, &PartiesAddMenu::changed, this, [this] { showMenu(); });
    // A new form comes without a new state, so the last state is shown again. The tabs are then
    // rebuilt if the page went from phone to wide or back, because that flag is part of the chrome
    // key.
    m_watch = new LayoutWatch(this, [this](const PosLayout& l) {
        m_layout = l;
        show(m_holder->state());
        // The tables follow the new form on their own watch: fit them after.
        QPointer<PartiesPage> self(this);
        // Runs on the next turn of the event loop, after the layouts have had their say; the
        // guarded pointer covers a page that has gone by then.
        QTimer::singleShot(0, this, [self] {
            if (self)
                self->refit();
        });
    });
    // Read before the first show(), which chooses the phone or wide form from it.
    m_layout = m_watch->layout();
    connect(m_holder, &StateHolderBase::changed, this, [this] { show(m_holder->state()); });
    show(m_holder->state());
}

PartiesPage::~PartiesPage() = default;

// Applies one snapshot. Hero, tabs, stats and filters are each compared with what they were last
// built from and left alone when equal, so typing in the search field does not rebuild the bar
// that holds it. The table is refilled on each call.
void PartiesPage::show(const PartiesPageView& view) {
    const bool wide = !m_layout.isPhone();
    // Compares with the previous snapshot, so it has to be worked out before m_view is overwritten
    // below. A missing m_chrome marks the first call.
    const bool tabChanged = view.tab != m_view.tab || !m_chrome;
    // Counts and width belong to the key because wide tab labels carry the counts and the tab row
    // stretches differently on a phone.
    const Chrome chrome{view.tab, view.counts, wide};
    if (!m_chrome || *m_chrome != chrome) {
        // A new count or a new width rebuilds just the tabs; the hero depends on the tab. m_chrome
        // must still hold the old key here, so it is assigned afterwards.
        if (!m_chrome || m_chrome->tab != view.tab) {
            auto* hero = new PageHero(view.title, view.icon);
            hero->setObjectName(QStringLiteral("partiesHero"));
            partiesReplace(m_heroBox, hero);
        }
        m_chrome = chrome;
        buildTabs(view);
    }
    // From here on the cell source and painters read the new rows. It has to come before
    // fillTable(), whose model reset makes the list ask for them.
    m_view = view;
    if (!m_statsShown || *m_statsShown != view.stats)
        buildStats(view);
    if (!m_filtersFor || *m_filtersFor != view.tab || tabChanged)
        buildFilters(view);
    // These three pointers are null when the tab shows no filters. The controls outlive many
    // snapshots, so their values are pushed in each time to keep them level with the holder.
    if (m_sort)
        m_sort->setValue(static_cast<int>(view.sort));
    if (m_kind)
        m_kind->setValue(view.kind ? std::optional<QVariant>(static_cast<int>(*view.kind))
                                   : std::nullopt);
    if (m_chip)
        m_chip->setSelected(view.debtOnly);
    fillTable(view);
    // An empty function stands for a user without the right to manage. If that right goes while
    // the menu is open, the menu is closed as well, so its items do not stay up.
    m_fab->setOnTap(view.mayManage ? std::function<void()>([this] { m_menu->toggle(); })
                                   : std::function<void()>());
    if (!view.mayManage && m_menu->isOpen())
        m_menu->setOpen(false);
    placeFab();
}

// Builds the tab row anew. Wide pages add each count to its label and leave the free space after
// the tabs; a phone drops the counts and lets the tabs fill the width.
void PartiesPage::buildTabs(const PartiesPageView& view) {
    const bool wide = !m_layout.isPhone();
    PageTabsItems items;
    for (PartiesTab tab : {PartiesTab::customer, PartiesTab::supplier, PartiesTab::rep}) {
        QString label = parties_page::tabLabel(tab);
        if (wide)
            label += QStringLiteral("  ") + Iqd::format(view.counts[static_cast<int>(tab)]);
        // The enum's number is the tab's value and is cast back when a tab is chosen. It also
        // indexes view.counts above, so the counts must be in enum order.
        items.append({static_cast<int>(tab), label});
    }
    auto* tabs = new PageTabs(
        static_cast<int>(view.tab), items,
        [this](const QVariant& value) {
            m_holder->switchTab(static_cast<PartiesTab>(value.toInt()));
        },
        Tone::accent, false);
    tabs->setObjectName(QStringLiteral("partiesTabs"));
    const std::array<QString, 3> names{QStringLiteral("partiesTabCustomers"),
                                       QStringLiteral("partiesTabSuppliers"),
                                       QStringLiteral("partiesTabReps")};
    // The names are matched by position, so they must follow the order in which the items were
    // appended. A position without a tab is skipped.
    for (int i = 0; i < 3; ++i) {
        if (PageTab* tab = tabs->tab(i))
            tab->setObjectName(names[i]);
    }
    auto* box = new QWidget;
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, dpi(14));
    row->addWidget(tabs, wide ? 0 : 1);
    if (wide)
        row->addStretch(1);
    partiesReplace(m_tabsBox, box);
    m_tabs = tabs;
}

// Replaces the whole grid of cards from the snapshot's stats. For a stat with a lead, the two
// parts are joined: lead 3 and value 12 read "3/12".
void PartiesPage::buildStats(const PartiesPageView& view) {
    QList<StatCard*> cards;
    for (qsizetype i = 0; i < view.stats.size(); ++i) {
        const PartiesStat& stat = view.stats[i];
        StatCardOptions options;
        options.label = stat.label;
        // A count of some against all reads "D/N".
        options.value = stat.lead ? *stat.lead + QStringLiteral("/") + stat.value : stat.value;
        options.icon = stat.icon;
        options.unit = stat.unit;
        options.tone = stat.tone;
        options.framed = stat.framed;
        // Without an ink of its own a stat leaves the colour option unset, and the card decides.
        if (stat.ink)
            options.color = partiesColour(*stat.ink);
        auto* card = new StatCard(options);
        card->setObjectName(QStringLiteral("partiesStat%1").arg(i));
        cards.append(card);
    }
    auto* grid = new StatGrid(cards);
    grid->setObjectName(QStringLiteral("partiesStats"));
    partiesReplace(m_statsBox, grid);
    // Remembered so that show() can skip the rebuild while the figures stay equal.
    m_statsShown = view.stats;
}

// Rebuilds the bar for the view's tab. show() calls it when the tab changes, not for a change of
// sort or filter, which it passes to the existing controls.
void PartiesPage::buildFilters(const PartiesPageView& view) {
    // The search field lives on across tabs: take it out before the old bar
    // goes.
    m_search->hide();
    m_search->setParent(m_stamps);
    partiesReplace(m_filterBox, nullptr);
    m_filtersFor = view.tab;
    // The old controls went with the bar. The pointers are cleared before the early return, since
    // show() tests them right afterwards and would otherwise use deleted widgets on a tab without
    // filters.
    m_sort = nullptr;
    m_kind = nullptr;
    m_chip = nullptr;
    if (!view.showFilters)
        return;
    PageSelectItems sorts;
    // An item's value is its position in sortLabels, and the callback casts that position to
    // PartiesSort. The labels must therefore come in the enum's order.
    for (int i = 0; i < view.sortLabels.size(); ++i)
        sorts.append({i, view.sortLabels[i]});
    auto* sort = new PageSelect(static_cast<int>(view.sort), sorts, [this](const QVariant& value) {
        m_holder->setSort(static_cast<PartiesSort>(value.toInt()));
    });
    sort->setObjectName(QStringLiteral("partiesSort"));
    m_sort = sort;
    // The hide() above is explicit, and Qt keeps an explicitly hidden widget hidden when its
    // parent appears. It is undone here so the field shows up with the new bar.
    m_search->show();
    QList<QWidget*> controls{m_search, sort};
    if (view.showKind) {
        QList<PageFilterItem> kinds;
        for (CustomerKind kind :
             {CustomerKind::wholesale, CustomerKind::chronic, CustomerKind::walkIn}) {
            kinds.append(PageFilterItem(static_cast<int>(kind),
                                        QStringLiteral("النوع: ") + customer_kind::label(kind)));
        }
        auto* kind = new PageFilterSelect(
            PosIcon::users, QStringLiteral("النوع: الكل"),
            view.kind ? std::optional<QVariant>(static_cast<int>(*view.kind)) : std::nullopt, kinds,
            [this](const std::optional<QVariant>& value) {
                // No value means the entry for all kinds, which the holder receives as an empty
                // kind.
                m_holder->setKind(value ? std::optional(static_cast<CustomerKind>(value->toInt()))
                                        : std::nullopt);
            });
        kind->setObjectName(QStringLiteral("partiesKind"));
        m_kind = kind;
        controls.append(kind);
    }
    auto* chip = new PageChip(PageChipOptions{.label = view.chipLabel,
                                              .selected = view.debtOnly,
                                              .onTap = [this] { m_holder->toggleDebtOnly(); },
                                              .dot = T::orange});
    chip->setObjectName(QStringLiteral("partiesDebtOnly"));
    m_chip = chip;
    controls.append(chip);
    auto* bar = new FilterBar(controls, false);
    bar->setObjectName(QStringLiteral("partiesFilters"));
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, dpi(14));
    column->addWidget(bar);
    partiesReplace(m_filterBox, box);
    // Qt links two widgets in the tab order only when they are in the same window, so this waits
    // until the bar has been placed in the page.
    QWidget::setTabOrder(m_search->edit(), sort);
}

// Runs once. Makes the three tables and installs painters and tap handlers that look up their row
// in m_view when called, so later refills need no new wiring. It relies on m_tableBox and m_stamps
// being there already.
void PartiesPage::buildTables() {
    auto makeTable = [this](int which, PageTableColumns columns, const QString& name,
                            const QString& caption) {
        // The size is read here because columns is moved into the look two lines further down.
        m_models[which] = new PartiesTableModel(static_cast<int>(columns.size()), this);
        PageTableLook look;
        look.columns = std::move(columns);
        look.clickable = true;
        look.leadLineHeight = 40;
        PageTableOptions options;
        options.hideHeadOnPhone = true;
        auto* table = new PageTable(look, m_models[which], options);
        table->setObjectName(name);
        table->view()->setObjectName(name + QStringLiteral("Rows"));
        table->view()->setAccessibleName(caption);
        // fitTable() makes the list as tall as its content and the page does the scrolling, so a
        // bar here would just take width from the rows.
        table->view()->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Stays hidden until fillTable() picks the table of the current tab.
        table->hide();
        m_tables[which] = table;
        m_tableBox->layout()->addWidget(table);
        return table;
    };
    // A column's position is the number used by setCellPainter() below and by the cell source in
    // fillTable(). Inserting or moving a column means renumbering both.
    makeTable(kPartiesCustomers,
              {PageTableColumn(2, {}, 54), PageTableColumn(11, QStringLiteral("العميل")),
               PageTableColumn(5, QStringLiteral("النوع")),
               PageTableColumn(3, QStringLiteral("الزيارات")),
               PageTableColumn(5, QStringLiteral("إجمالي المشتريات")),
               PageTableColumn(5, QStringLiteral("الدين")),
               PageTableColumn(4, QStringLiteral("آخر زيارة"))},
              QStringLiteral("partiesCustomers"), QStringLiteral("العملاء"));
    makeTable(kPartiesSuppliers,
              {PageTableColumn(2, {}, 54), PageTableColumn(11, QStringLiteral("المذخر")),
               PageTableColumn(5, QStringLiteral("المدينة")),
               PageTableColumn(3, QStringLiteral("قوائم الشراء")),
               PageTableColumn(5, QStringLiteral("الرصيد المستحق")),
               PageTableColumn(3, QStringLiteral("التقييم"))},
              QStringLiteral("partiesSuppliers"), QStringLiteral("المذاخر"));
    // There is no picture column here, so the name is column 0, not column 1 as in the other two
    // tables.
    makeTable(
        kPartiesReps,
        {PageTableColumn(5, QStringLiteral("المندوب")),
         PageTableColumn(4, QStringLiteral("الشركة")), PageTableColumn(4, QStringLiteral("الهاتف")),
         PageTableColumn(4, QStringLiteral("بذمته")), PageTableColumn(3, QStringLiteral("متأخر"))},
        QStringLiteral("partiesReps"), QStringLiteral("المندوبون"));

    // Which shown row a model row stands for: the drawer's row is none.
    auto shownRow = [this](int row) -> std::optional<int> {
        // With view row 3 open the drawer is model row 4. Rows 0 to 3 keep their number, 4 stands
        // for no partner, and 5 becomes view row 4.
        if (m_view.openRow && m_drawer) {
            if (row == *m_view.openRow + 1)
                return std::nullopt;
            if (row > *m_view.openRow + 1)
                return row - 1;
        }
        return row;
    };
    // Returns the widget kept under a key, making it the first time the key is asked for and
    // holding it under m_stamps for reuse. The key must name everything that affects the look,
    // since make() is not run again for a known key.
    auto stamp = [this](const QString& key, auto make) -> QWidget* {
        QWidget* part = m_stamps->findChild<QWidget*>(key, Qt::FindDirectChildrenOnly);
        if (!part) {
            part = make();
            part->setObjectName(key);
            part->setParent(m_stamps);
        }
        return part;
    };

    // Customers.
    PageTableDelegate* c = m_tables[kPartiesCustomers]->rowDelegate();
    // Gives null for the drawer's row and for a row past the end, and the painters then draw
    // nothing. The pointer leads into m_view, so it is good just until the next snapshot.
    auto customer = [this, shownRow](const QModelIndex& index) -> const CustomerRowView* {
        const auto row = shownRow(index.row());
        return row && *row < m_view.customers.size() ? &m_view.customers[*row] : nullptr;
    };
    c->setCellPainter(
        0, [this, customer, stamp](QPainter& p, const QRectF& cell, const QModelIndex& index) {
            const CustomerRowView* row = customer(index);
            if (!row)
                return;
            const auto [ink, fill] = partiesKindColours(row->customer.kind);
            // Kind and initials together decide the picture, so both are in the key, and customers
            // who share them share one avatar widget.
            QWidget* avatar = stamp(QStringLiteral("avatar/%1/%2")
                                        .arg(static_cast<int>(row->customer.kind))
                                        .arg(row->initials),
                                    [&] { return new PageAvatar(row->initials, fill, ink, 38); });
            PageTableDelegate::paintPart(p, *avatar, cell, layoutDirection());
        });
    c->setCellPainter(
        1, [this, customer](QPainter& p, const QRectF& cell, const QModelIndex& index) {
            const CustomerRowView* row = customer(index);
            if (!row)
                return;
            QList<std::pair<QString, TextStyle>> lines{
                {row->customer.name, AppText::sans(13.5).withWeight(700).withColor(T::ink)}};
            if (row->customer.phone && !row->customer.phone->isEmpty())
                lines.append({*row->customer.phone, AppText::mono(11.5).withColor(T::muted)});
            // The second flag shapes the phone number left to right. Without a phone there is one
            // line, and the name is centred alone.
            partiesPaintLines(p, cell, layoutDirection(), lines, {false, true});
        });
    c->setCellPainter(
        2, [this, customer, stamp](QPainter& p, const QRectF& cell, const QModelIndex& index) {
            const CustomerRowView* row = customer(index);
            if (!row)
                return;
            const auto [ink, fill] = partiesKindColours(row->customer.kind);
            // One pill serves all rows of a kind, which holds as long as label and colours depend
            // on the kind alone.
            QWidget* pill =
                stamp(QStringLiteral("kind/%1").arg(static_cast<int>(row->customer.kind)), [&] {
                    return new PagePill(PagePillOptions{row->kindLabel, ink, fill});
                });
            PageTableDelegate::paintPart(p, *pill, cell, layoutDirection());
        });
    // The debt stands over the lateness note when there is one. The amount is shaped left to
    // right, while the note follows the page.
    c->setCellPainter(5, [this, customer](QPainter& p, const QRectF& cell,
                                          const QModelIndex& index) {
        const CustomerRowView* row = customer(index);
        if (!row)
            return;
        QList<std::pair<QString, TextStyle>> lines{
            {row->debt, AppText::mono(13).withWeight(700).withColor(partiesColour(row->debtInk))}};
        if (row->late)
            lines.append({*row->late, AppText::sans(11).withWeight(700).withColor(T::orange)});
        partiesPaintLines(p, cell, layoutDirection(), lines, {true, false});
    });

    // Suppliers.
    PageTableDelegate* s = m_tables[kPartiesSuppliers]->rowDelegate();
    // Same lookup as for customers: the drawer's row and rows past the end give null.
    auto supplier = [this, shownRow](const QModelIndex& index) -> const SupplierRowView* {
        const auto row = shownRow(index.row());
        return row && *row < m_view.suppliers.size() ? &m_view.suppliers[*row] : nullptr;
    };
    s->setCellPainter(0, [this, supplier](QPainter& p, const QRectF& cell,
                                          const QModelIndex& index) {
        if (!supplier(index))
            return;
        const qreal side = dp(38);
        // QRectF::right() is the true edge, unlike QRect's, so no extra one is needed to place the
        // tile at the start side.
        const qreal x = layoutDirection() == Qt::RightToLeft ? cell.right() - side : cell.left();
        const QRectF tile(x, cell.center().y() - side / 2, side, side);
        // The same painter goes on to other cells, so pen, brush and render hint are put back
        // afterwards.
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(T::brandSoft);
        p.drawRoundedRect(tile, dp(11), dp(11));
        // An inset of 9 on each side of the 38 unit tile leaves 20 units for the icon.
        Ic::paint(p, tile.adjusted(dp(9), dp(9), -dp(9), -dp(9)), PosIcon::building, T::brand);
        p.restore();
    });
    s->setCellPainter(
        1, [this, supplier](QPainter& p, const QRectF& cell, const QModelIndex& index) {
            const SupplierRowView* row = supplier(index);
            if (!row)
                return;
            QList<std::pair<QString, TextStyle>> lines{
                {row->supplier.name, AppText::sans(13.5).withWeight(700).withColor(T::ink)}};
            if (row->supplier.phone && !row->supplier.phone->isEmpty())
                lines.append({*row->supplier.phone, AppText::mono(11.5).withColor(T::muted)});
            partiesPaintLines(p, cell, layoutDirection(), lines, {false, true});
        });
    s->setCellPainter(
        5, [this, supplier, stamp](QPainter& p, const QRectF& cell, const QModelIndex& index) {
            const SupplierRowView* row = supplier(index);
            if (!row)
                return;
            const auto [ink, fill] = partiesRatingColours(row->supplier.rating);
            // Shared in the same way as the kind pill, with one widget for each rating.
            QWidget* pill =
                stamp(QStringLiteral("rating/%1").arg(static_cast<int>(row->supplier.rating)), [&] {
                    return new PagePill(PagePillOptions{row->rating, ink, fill});
                });
            PageTableDelegate::paintPart(p, *pill, cell, layoutDirection());
        });

    // Representatives.
    PageTableDelegate* r = m_tables[kPartiesReps]->rowDelegate();
    // Drawers exist for customers and suppliers alone, so a model row here is the view row and
    // needs no translation.
    auto rep = [this](const QModelIndex& index) -> const RepRowView* {
        return index.row() < m_view.reps.size() ? &m_view.reps[index.row()] : nullptr;
    };
    r->setCellPainter(0, [this, rep, stamp](QPainter& p, const QRectF& cell,
                                            const QModelIndex& index) {
        const RepRowView* row = rep(index);
        if (!row)
            return;
        QRectF nameCell = cell;
        if (!row->rep.active) {
            QWidget* pill = stamp(QStringLiteral("inactive"), [] {
                return new PagePill(PagePillOptions{QStringLiteral("غير نشط"), T::muted, T::soft});
            });
            // The pill takes at most half the cell, so the name keeps some room. At scale 1, a 200
            // wide cell with a 60 wide pill leaves 200 - 60 - 6 = 134 for the name; in a 100 wide
            // cell the pill is cut to 50 and the name gets 44.
            const qreal w = std::min<qreal>(pill->sizeHint().width(), cell.width() / 2);
            const QRectF pillCell = layoutDirection() == Qt::RightToLeft
                                        ? QRectF(cell.left(), cell.top(), w, cell.height())
                                        : QRectF(cell.right() - w, cell.top(), w, cell.height());
            PageTableDelegate::paintPart(p, *pill, pillCell, layoutDirection());
            // The pill stands at the end side, left on a right-to-left page, so the name's cell is
            // shortened from that same side.
            nameCell = layoutDirection() == Qt::RightToLeft ? cell.adjusted(w + dp(6), 0, 0, 0)
                                                            : cell.adjusted(0, 0, -(w + dp(6)), 0);
        }
        partiesPaintLines(p, nameCell, layoutDirection(),
                          {{row->rep.name, AppText::sans(13.5).withWeight(700).withColor(
                                               row->rep.active ? T::ink : T::muted)}});
    });
    r->setCellPainter(3, [this, rep](QPainter& p, const QRectF& cell, const QModelIndex& index) {
        const RepRowView* row = rep(index);
        if (!row)
            return;
        QList<std::pair<QString, TextStyle>> lines;
        if (row->owedPieces)
            lines.append({*row->owedPieces, AppText::sans(12.5).withWeight(700).withColor(T::ink)});
        if (row->owedCash)
            lines.append(
                {*row->owedCash, AppText::sans(12.5).withWeight(700).withColor(T::orange)});
        // A representative who owes neither pieces nor cash gets a muted dash (U+2014), so the
        // cell does not look unfilled.
        if (lines.isEmpty())
            lines.append({QString(QChar(0x2014)), AppText::sans(12.5).withColor(T::muted)});
        partiesPaintLines(p, cell, layoutDirection(), lines);
    });
    r->setCellPainter(4, [this, rep, stamp](QPainter& p, const QRectF& cell,
                                            const QModelIndex& index) {
        const RepRowView* row = rep(index);
        if (!row)
            return;
        if (!row->late) {
            partiesPaintLines(p, cell, layoutDirection(),
                              {{QString(QChar(0x2014)), AppText::sans(12.5).withColor(T::muted)}});
            return;
        }
        // The text itself is part of the key, so each different lateness text has its own pill and
        // equal texts share one.
        QWidget* pill = stamp(QStringLiteral("late/") + *row->late, [&] {
            return new PagePill(PagePillOptions{*row->late, T::danger, T::dangerSoft, true});
        });
        PageTableDelegate::paintPart(p, *pill, cell, layoutDirection());
    });

    // A tap on the drawer's row maps to no partner and is ignored. The holder gets the partner's
    // id, not the row, so the choice does not hang on the order of the list.
    m_tables[kPartiesCustomers]->setOnRowTap([this, shownRow](int row) {
        const auto at = shownRow(row);
        if (at && *at < m_view.customers.size())
            m_holder->tapRow(m_view.customers[*at].customer.id);
    });
    m_tables[kPartiesSuppliers]->setOnRowTap([this, shownRow](int row) {
        const auto at = shownRow(row);
        if (at && *at < m_view.suppliers.size())
            m_holder->tapRow(m_view.suppliers[*at].supplier.id);
    });
    // Representatives have no drawer: a tap opens the edit form directly, and just for a user who
    // may manage. The holder is not involved.
    m_tables[kPartiesReps]->setOnRowTap([this](int row) {
        if (!m_view.mayManage || row >= m_view.reps.size())
            return;
        showRepFormModal(this, m_container, m_view.reps[row].rep);
    });
}

// rows counts the partners without the drawer's extra row, because the drawer's height is added
// separately. Ten rows of 48 and a drawer of 220 make a body of 700, and the head comes on top of
// that.
void PartiesPage::fitTable(PageTable* table, int rows) {
    // The table is as tall as its rows (and the drawer): the page scrolls.
    int body = rows * table->rowDelegate()->rowHeight();
    if (m_drawer && table->isVisible()) {
        // The viewport can still be without width before the first layout; the lower bound of 1
        // keeps the height question meaningful.
        const int width = std::max(1, table->view()->viewport()->width());
        body += m_drawer->heightForWidth(width);
    }
    table->view()->setFixedHeight(body);
    // isVisibleTo() asks whether the head would show if the table did. The answer is right even
    // while the page is still hidden, and a head hidden for the phone form counts as zero.
    const int head = table->head()->isVisibleTo(table) ? table->head()->sizeHint().height() : 0;
    table->setFixedHeight(head + body);
}

// Takes the old drawer down, resets the model, builds the new drawer if one is open, then restores
// the current row and the height. The order is binding: a reset drops index widgets, so the drawer
// is attached after it. m_view must already hold this same view.
void PartiesPage::fillTable(const PartiesPageView& view) {
    const int which = view.tab == PartiesTab::customer   ? kPartiesCustomers
                      : view.tab == PartiesTab::supplier ? kPartiesSuppliers
                                                         : kPartiesReps;
    // When the view brings an empty message, all three tables are hidden and the message takes
    // their place.
    for (int i = 0; i < 3; ++i)
        m_tables[i]->setVisible(i == which && !view.empty);
    // The message widget is replaced only when the message differs, so repeated empty searches
    // keep the same one.
    if (view.empty != m_emptyShown) {
        if (m_empty) {
            m_empty->hide();
            // deleteLater() leaves the old widget alive until the event loop runs. Clearing its
            // name keeps a lookup by name from finding it next to its successor.
            m_empty->setObjectName(QString());
            m_empty->deleteLater();
        }
        m_emptyShown = view.empty;
        if (view.empty) {
            auto* empty = new PageEmpty(view.empty->icon, view.empty->title, view.empty->text);
            empty->setObjectName(QStringLiteral("partiesEmpty"));
            m_tableBox->layout()->addWidget(empty);
            m_empty = empty;
        }
    }

    PageTable* table = m_tables[which];
    PageTableView* list = table->view();
    // Saved before the reset below, which clears the list's current index.
    const QModelIndex current = list->currentIndex();
    const int currentRow = current.isValid() ? current.row() : -1;
    // Every drawer of an earlier build goes; its row is rebuilt below.
    for (int i = 0; i < 3; ++i) {
        if (m_drawerRowAt[i]) {
            // The delegate is tied to a row number, not to a partner. Left in place, it would
            // leave an ordinary row unpainted and measured as a drawer once another row is opened.
            m_tables[i]->view()->setItemDelegateForRow(*m_drawerRowAt[i], nullptr);
            m_drawerRowAt[i].reset();
        }
    }
    if (m_drawer) {
        m_drawer->hide();
        m_drawer->setObjectName(QString());
        // Deferred so that a handler of the old drawer that may still be running can finish.
        // m_drawer is cleared at once, so row lookup and height fitting already treat the drawer
        // as gone.
        m_drawer->deleteLater();
        m_drawer = nullptr;
    }

    const int shown = static_cast<int>(view.tab == PartiesTab::customer   ? view.customers.size()
                                       : view.tab == PartiesTab::supplier ? view.suppliers.size()
                                                                          : view.reps.size());
    std::optional<int> drawerRow;
    // The drawer goes right under its partner: open row 2 puts it at model row 3. An open row
    // without drawer data gets no extra row.
    if (view.openRow && (view.customerDrawer || view.supplierDrawer))
        drawerRow = *view.openRow + 1;
    // The cells read the page's view, which lives as long as the model's rows.
    auto cell = [this, drawerRow](int row, int column) -> PageTableCell {
        // Does the same translation as shownRow(), but from the captured number. shownRow() looks
        // at m_drawer, which is still null while the reset below runs. With the drawer at row 3,
        // model row 5 is partner 4.
        if (drawerRow) {
            if (row == *drawerRow)
                return {};
            if (row > *drawerRow)
                --row;
        }
        const qsizetype count = m_view.tab == PartiesTab::customer   ? m_view.customers.size()
                                : m_view.tab == PartiesTab::supplier ? m_view.suppliers.size()
                                                                     : m_view.reps.size();
        // show() replaces m_view before the model is reset, so for a moment the model can have
        // more rows than the view. Such rows come out blank.
        if (row < 0 || row >= count)
            return {};
        switch (m_view.tab) {
            case PartiesTab::customer: {
                const CustomerRowView& c = m_view.customers[row];
                switch (column) {
                    case 3:
                        return PageTableCell(c.visits, PageCellLook::number);
                    case 4:
                        return PageTableCell(c.spent, PageCellLook::number, T::greenDark);
                    case 6:
                        return PageTableCell(c.lastVisit, PageCellLook::muted);
                    default:
                        // Columns 0, 1, 2 and 5 are drawn by their own painters and carry no text
                        // here; the same split holds for the default branches of the other two
                        // tabs.
                        return {};
                }
            }
            case PartiesTab::supplier: {
                const SupplierRowView& x = m_view.suppliers[row];
                switch (column) {
                    case 2:
                        return PageTableCell(x.city, PageCellLook::plain, T::muted);
                    case 3:
                        return PageTableCell(x.orders, PageCellLook::number);
                    case 4:
                        return PageTableCell(x.balance, PageCellLook::number,
                                             partiesColour(x.balanceInk));
                    default:
                        return {};
                }
            }
            case PartiesTab::rep: {
                const RepRowView& x = m_view.reps[row];
                switch (column) {
                    case 1:
                        return PageTableCell(x.company);
                    case 2:
                        return PageTableCell(x.phone, PageCellLook::muted);
                    default:
                        return {};
                }
            }
        }
        return {};
    };
    // The cell source goes by m_view.tab, so rows left in another tab's model would read the wrong
    // list. Those models are emptied, and one that is already empty is spared the reset.
    for (int i = 0; i < 3; ++i) {
        if (i != which && m_models[i]->rowCount() > 0)
            static_cast<PartiesTableModel*>(m_models[i])->reset(0, {}, std::nullopt);
    }
    static_cast<PartiesTableModel*>(m_models[which])
        ->reset(shown + (drawerRow ? 1 : 0), cell, view.openRow);
    // With uniform sizes a QListView measures one item and uses that height for the rest, which
    // fails as soon as a drawer stands among the rows.
    list->setUniformItemSizes(!drawerRow);
    if (drawerRow) {
        m_drawer = buildDrawer(view);
        // Made once per table, owned by its list, and pointed at the new drawer on each refill.
        if (!m_drawerRows[which])
            m_drawerRows[which] = new PartiesDrawerDelegate(list);
        auto* delegate = static_cast<PartiesDrawerDelegate*>(m_drawerRows[which]);
        delegate->drawer = m_drawer;
        list->setItemDelegateForRow(*drawerRow, delegate);
        m_drawerRowAt[which] = drawerRow;
        // The list takes ownership of the drawer and keeps it placed over this row. Column 0
        // serves as the anchor.
        list->setIndexWidget(m_models[which]->index(*drawerRow, 0), m_drawer);
        // Leads the Tab key from the list into the drawer. Both kinds of drawer have a button of
        // this name, so the lookup finds one either way.
        QWidget::setTabOrder(list,
                             m_drawer->findChild<PageButton*>(QStringLiteral("drawerStatement")));
    }
    if (currentRow >= 0 && currentRow < m_models[which]->rowCount()) {
        // An open row takes over as current, so the keyboard stays with the partner whose drawer
        // shows; otherwise the old row number is kept.
        const int row = view.openRow ? *view.openRow : std::min(currentRow, shown - 1);
        if (row >= 0)
            list->setCurrentIndex(m_models[which]->index(row, 0));
    }
    // A first fit with the width known so far; with a drawer the delayed pass below corrects it.
    fitTable(table, shown);
    if (drawerRow) {
        // After the table has its width: the drawer's row takes its height.
        QPointer<PartiesPage> self(this);
        QTimer::singleShot(0, this, [self, which, shown] {
            // Another refill may have closed the drawer before this runs, and then there is
            // nothing left to measure.
            if (!self || !self->m_drawer)
                return;
            PageTable* t = self->m_tables[which];
            t->view()->setUniformItemSizes(false);
            t->view()->doItemsLayout();
            self->fitTable(t, shown);
        });
    }
}

// Puts together the head with name and actions, the figures, and an extra part: latest invoices
// for a customer, shortcuts for a supplier. The caller makes sure one of the two drawers is set.
// The frame has no parent until setIndexWidget() takes it. Handlers keep copies and a guarded page
// pointer, because the view they were built from is replaced by the next snapshot.
QWidget* PartiesPage::buildDrawer(const PartiesPageView& view) {
    auto* frame = new PartiesDrawerFrame;
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(dpi(18), dpi(16), dpi(18), dpi(14));
    column->setSpacing(dpi(6));
    QPointer<PartiesPage> self(this);

    auto* head = new QWidget(frame);
    // The name block and the buttons share one flow, so on a narrow page the buttons wrap below
    // the name and the drawer grows taller.
    auto* flow = new FlowLayout(head, dp(12), dp(10));
    auto* who = new QWidget(head);
    auto* whoRow = new QHBoxLayout(who);
    whoRow->setContentsMargins(0, 0, 0, 0);
    whoRow->setSpacing(dpi(12));
    auto* names = new QVBoxLayout;
    names->setSpacing(dpi(6));
    auto* subs = new QHBoxLayout;
    subs->setSpacing(dpi(8));
    // Adds the phone icon and number to the line under the name. The number is isolated left to
    // right, so its digits and signs keep their order inside Arabic text.
    auto phoneRow = [&](const QString& phone) {
        subs->addWidget(new Ic(PosIcon::phone, 14, T::muted, who));
        subs->addWidget(partiesText(QStringLiteral("drawerPhone"),
                                    isolate(phone, {.leftToRight = true}),
                                    AppText::mono(12).withColor(T::ink2), who));
    };
    QList<QWidget*> actions;
    QList<PartiesFigure> figures;
    QWidget* extra = nullptr;

    if (view.customerDrawer) {
        const CustomerDrawerView& d = *view.customerDrawer;
        auto* avatar =
            new PageAvatar(d.initials, Roles::accentFill.base, Roles::accentFill.on, 54, who);
        avatar->setObjectName(QStringLiteral("drawerAvatar"));
        whoRow->addWidget(avatar, 0, Qt::AlignTop);
        auto* name = partiesText(QStringLiteral("drawerName"), d.customer.name,
                                 AppText::sans(17).withWeight(700).withColor(T::ink), who);
        // A long name is held to 320 units, which leaves room for the buttons beside it where the
        // page is wide enough.
        name->setMaximumWidth(dpi(320));
        names->addWidget(name);
        if (d.phone)
            phoneRow(*d.phone);
        const auto [ink, fill] = partiesKindColours(d.customer.kind);
        auto* pill = new PagePill(PagePillOptions{d.kindLabel, ink, fill}, who);
        pill->setObjectName(QStringLiteral("drawerKind"));
        subs->addWidget(pill);
        const PartyRef party = PartyRef::ofCustomer(d.customer);
        actions.append(partiesAction(
            QStringLiteral("drawerStatement"), QStringLiteral("كشف حساب"), PosIcon::receipt,
            [self, party] {
                if (self)
                    self->openStatement(party);
            },
            false, head));
        // Money comes in from a customer, so this is a receipt with a downward arrow; the
        // supplier's button has the upward arrow for money going out.
        actions.append(partiesAction(
            QStringLiteral("drawerPay"), QStringLiteral("وصل قبض"), PosIcon::arrowDown,
            [self, party] {
                if (self)
                    showPaymentForm(self, self->m_container, party);
            },
            true, head));
        // Copied for the edit handler, since d refers to the view and the view may be gone when
        // the button is tapped.
        const CustomerSummary customer = d.customer;
        // Without the right to manage the button keeps its place but is given an empty handler.
        auto* edit = new PageIconButton(PosIcon::edit,
                                        view.mayManage ? std::function<void()>([self, customer] {
                                            if (self)
                                                showCustomerForm(self, self->m_container, customer);
                                        })
                                                       : std::function<void()>(),
                                        QStringLiteral("تعديل العميل"), false, head);
        edit->setObjectName(QStringLiteral("drawerEdit"));
        actions.append(edit);
        figures = d.figures;

        // The latest invoices, under their header.
        extra = new QWidget(frame);
        auto* list = new QVBoxLayout(extra);
        list->setContentsMargins(0, dpi(10), 0, 0);
        list->setSpacing(dpi(4));
        // The weights 4, 7, 4 and 4 are repeated as stretch factors in the invoice rows below.
        // Change both together, or the values drift away from their headings.
        const PageTableColumns columns{{4, QStringLiteral("الفاتورة")},
                                       {7, QStringLiteral("النوع")},
                                       {4, QStringLiteral("المبلغ")},
                                       {4, QStringLiteral("التاريخ")}};
        auto* invoiceHead = new PageTableHead(columns, extra);
        invoiceHead->setObjectName(QStringLiteral("drawerInvoicesHead"));
        list->addWidget(invoiceHead);
        // Independent of the rows: a non-empty line stands between the header and whatever
        // invoices follow.
        if (!d.invoicesLine.isEmpty()) {
            list->addWidget(partiesText(QStringLiteral("drawerInvoicesLine"), d.invoicesLine,
                                        AppText::sans(12.5).withColor(T::muted), extra));
        }
        for (qsizetype i = 0; i < d.invoices.size(); ++i) {
            const PartiesInvoiceRow& inv = d.invoices[i];
            auto* line = new QWidget(extra);
            line->setObjectName(QStringLiteral("drawerInvoice"));
            auto* cells = new QHBoxLayout(line);
            cells->setContentsMargins(dpi(16), dpi(4), dpi(16), dpi(4));
            cells->setSpacing(dpi(12));
            cells->addWidget(partiesText(QStringLiteral("drawerInvoiceNo"),
                                         isolate(inv.docNo, {.leftToRight = true}),
                                         AppText::mono(12).withColor(T::muted), line),
                             4);
            cells->addWidget(partiesText(QStringLiteral("drawerInvoiceKind"), inv.kind,
                                         AppText::sans(12.5).withColor(T::ink), line),
                             7);
            cells->addWidget(
                partiesText(QStringLiteral("drawerInvoiceAmount"), inv.amount,
                            AppText::mono(12.5).withWeight(700).withColor(partiesColour(inv.ink)),
                            line),
                4);
            cells->addWidget(partiesText(QStringLiteral("drawerInvoiceDate"),
                                         isolate(inv.date, {.leftToRight = true}),
                                         AppText::mono(12).withColor(T::muted), line),
                             4);
            list->addWidget(line);
        }
    } else if (view.supplierDrawer) {
        const SupplierDrawerView& d = *view.supplierDrawer;
        auto* tile = new QWidget(who);
        tile->setObjectName(QStringLiteral("drawerTile"));
        // The tile has the same 54 units as the customer's avatar, so both drawers start with a
        // picture of equal size.
        tile->setFixedSize(dpi(54), dpi(54));
        auto* tileLayout = new QVBoxLayout(tile);
        tileLayout->setContentsMargins(0, 0, 0, 0);
        tileLayout->addWidget(new Ic(PosIcon::building, 26, T::brand, tile), 0, Qt::AlignCenter);
        tile->setAttribute(Qt::WA_StyledBackground);
        {
            QPalette palette = tile->palette();
            palette.setColor(QPalette::Window, T::brandSoft);
            tile->setPalette(palette);
            tile->setAutoFillBackground(true);
        }
        whoRow->addWidget(tile, 0, Qt::AlignTop);
        auto* name = partiesText(QStringLiteral("drawerName"), d.supplier.name,
                                 AppText::sans(17).withWeight(700).withColor(T::ink), who);
        name->setMaximumWidth(dpi(320));
        names->addWidget(name);
        if (d.phone)
            phoneRow(*d.phone);
        // Rating and city are optional, and a missing one leaves no gap because its widget is not
        // made.
        if (d.ratingPill) {
            const auto [ink, fill] = partiesRatingColours(d.supplier.rating);
            auto* pill = new PagePill(PagePillOptions{*d.ratingPill, ink, fill}, who);
            pill->setObjectName(QStringLiteral("drawerRating"));
            subs->addWidget(pill);
        }
        if (d.city) {
            subs->addWidget(partiesText(QStringLiteral("drawerCity"), *d.city,
                                        AppText::sans(12.5).withColor(T::muted), who));
        }
        const PartyRef party = PartyRef::ofSupplier(d.supplier);
        actions.append(partiesAction(
            QStringLiteral("drawerStatement"), QStringLiteral("كشف حساب"), PosIcon::receipt,
            [self, party] {
                if (self)
                    self->openStatement(party);
            },
            false, head));
        actions.append(partiesAction(
            QStringLiteral("drawerPay"), QStringLiteral("وصل دفع"), PosIcon::arrowUp,
            [self, party] {
                if (self)
                    showPaymentForm(self, self->m_container, party);
            },
            true, head));
        const SupplierSummary supplier = d.supplier;
        auto* edit = new PageIconButton(PosIcon::edit,
                                        view.mayManage ? std::function<void()>([self, supplier] {
                                            if (self)
                                                showSupplierForm(self, self->m_container, supplier);
                                        })
                                                       : std::function<void()>(),
                                        QStringLiteral("تعديل المذخر"), false, head);
        edit->setObjectName(QStringLiteral("drawerEdit"));
        actions.append(edit);
        figures = d.figures;

        extra = new QWidget(frame);
        auto* links = new FlowLayout(extra, dp(10), dp(8));
        links->setContentsMargins(0, dpi(10), 0, 0);
        // Makes a tap handler for one destination. The inner lambda holds its own copies, since go
        // and its argument are gone by the time of the tap.
        auto go = [self](Destination destination) {
            return [self, destination] {
                if (self)
                    self->m_container.read(activeDestinationProvider).select(destination);
            };
        };
        links->addWidget(partiesAction(QStringLiteral("drawerBuy"),
                                       QStringLiteral("قائمة شراء جديدة"), PosIcon::buy,
                                       go(Destination::buy), false, extra));
        links->addWidget(partiesAction(QStringLiteral("drawerReceipts"), QStringLiteral("فواتيره"),
                                       PosIcon::receipt, go(Destination::receipts), false, extra));
    }
    // Takes up the spare width, so the phone, the pill and the city stay together at the start
    // side.
    subs->addStretch(1);
    names->addLayout(subs);
    whoRow->addLayout(names);
    flow->addWidget(who);
    // Added after the name block, so the flow places them in the order they were collected:
    // statement, payment, edit.
    for (QWidget* action : actions)
        flow->addWidget(action);
    column->addWidget(head);
    column->addWidget(new PartiesFigures(figures, frame));
    if (extra)
        column->addWidget(extra);
    return frame;
}

// Shows the statement and, when it hands back a partner to pay, goes on to the payment form.
// Without a partner nothing follows, and the same holds if the user has meanwhile closed the
// drawer or opened another one.
void PartiesPage::openStatement(const PartyRef& party) {
    QPointer<PartiesPage> self(this);
    // The callback runs later, when the caller's party may no longer exist, so the id is copied.
    const QString id = party.id;
    showStatement(this, m_container, party, [self, id](std::optional<PartyRef> toPay) {
        // Only while the drawer of that partner still shows.
        if (!self || !toPay || !self->m_drawer || self->m_holder->input().openId != id)
            return;
        showPaymentForm(self, self->m_container, *toPay);
    });
}

// The menu is closed before the form opens, so backdrop and items do not stay up behind it. An
// empty partner asks the form for a new entry rather than an edit.
void PartiesPage::add(PartiesTab kind) {
    m_menu->setOpen(false);
    switch (kind) {
        case PartiesTab::customer:
            showCustomerForm(this, m_container, std::nullopt);
            break;
        case PartiesTab::supplier:
            showSupplierForm(this, m_container, std::nullopt);
            break;
        case PartiesTab::rep:
            showRepFormModal(this, m_container, std::nullopt);
            break;
    }
}

// Brings the widgets in line with the menu's state. The backdrop follows isOpen() and each item
// its own shown() flag, so the items need not appear or vanish together with the backdrop.
void PartiesPage::showMenu() {
    const bool open = m_menu->isOpen();
    m_backdrop->setVisible(open);
    for (int i = 0; i < 3; ++i) {
        m_items[i]->setVisible(m_menu->shown()[i]);
    }
    placeFab();
}

// Places the button, the backdrop and the menu items by hand, since they float above the page's
// layout. Resizing, menu changes and each show() end up here, as these can alter the space, the
// sizes or the stacking.
void PartiesPage::placeFab() {
    const int margin = dpi(m_layout.isPhone() ? 16 : 24);
    const QSize fab = m_fab->sizeHint();
    const int room = dpi(PageFab::shadowRoom());
    // The end side of a right-to-left page is its left.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // The button's size includes a border for its shadow, so it is pushed outwards by that room
    // and the visible edge keeps the margin. With width 1000, margin 24, a button of 140 and room
    // 12, x is 848 and the visible edge ends at 976.
    const int x = rtl ? margin - room : width() - margin - fab.width() + room;
    const int y = height() - margin - fab.height() + room;
    m_fab->setGeometry(x, y, fab.width(), fab.height());
    m_backdrop->setGeometry(rect());
    // y + room is the visible top of the button, and the lowest item ends 12 units above it.
    int bottom = y + room - dpi(12);
    for (int i = 0; i < 3; ++i) {
        QWidget* item = m_items[i];
        const QSize s = item->sizeHint();
        // The items are stacked upwards. From a bottom of 500, with heights of 44 and gaps of 10,
        // their tops come to 456, 402 and 348.
        bottom -= s.height();
        const int ix = rtl ? margin : width() - margin - s.width();
        item->setGeometry(ix, bottom, s.width(), s.height());
        bottom -= dpi(10);
    }
    // The items stand over the button: the lowest one reaches into the room
    // the button keeps for its shadow, and a click there is the item's.
    m_backdrop->raise();
    m_fab->raise();
    for (QWidget* item : m_items)
        item->raise();
}

// Fits twice: at once with the widths known now, and again on the next turn of the event loop,
// when the inner layouts have passed the new width on to the list.
void PartiesPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeFab();
    refit();
    QPointer<PartiesPage> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->refit();
    });
}

// Measures the current table again without touching its model, so selection and drawer stay as
// they are. It works from m_view and therefore fits what was last shown.
void PartiesPage::refit() {
    const int which = m_view.tab == PartiesTab::customer   ? kPartiesCustomers
                      : m_view.tab == PartiesTab::supplier ? kPartiesSuppliers
                                                           : kPartiesReps;
    const int rows = m_view.tab == PartiesTab::customer   ? m_view.customers.size()
                     : m_view.tab == PartiesTab::supplier ? m_view.suppliers.size()
                                                          : m_view.reps.size();
    PageTable* table = m_tables[which];
    if (m_drawer) {
        // A new width can wrap the drawer's buttons and change its height, so the list has to
        // measure its rows anew before the table is fitted.
        table->view()->setUniformItemSizes(false);
        table->view()->doItemsLayout();
    }
    fitTable(table, rows);
}

bool PartiesPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_backdrop && event->type() == QEvent::MouseButtonPress) {
        m_menu->setOpen(false);
        // The press is used up here, so a click beside the menu closes it without also acting on
        // what lies beneath.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace velora
