/*
 * Shows the cash sessions as a page of header, open-session banner, figures, filter, table and
 * detail card. SessionsViewHolder owns the state: taps and filter changes go to it, and its
 * changed signal leads to show(), which compares the new view with the last one and rebuilds the
 * sections that differ. m_shown keeps that last view, and the table's painters read their rows
 * from it. The form factor is the second input: follow() puts the card beside or below the table,
 * while on a phone showPhoneDetail() lays it over the page. After each redraw chainTabs() restores
 * the keyboard order.
 */
#include "features/shifts/presentation/sessions_page.h"

#include "core/providers/provider_container.h"
#include "domain/common/bidi_text.h"
#include "features/navigation/presentation/screen_registry.h"
#include "features/shifts/presentation/cash_move_modal.h"
#include "kit/icon/ic.h"
#include "kit/layout/layout_clearing.h"
#include "kit/layout/pos_layout_scope.h"
#include "kit/nav/filter_bar.h"
#include "kit/page/framed_box.h"
#include "kit/page/page_body.h"
#include "kit/page/page_button.h"
#include "kit/page/page_card.h"
#include "kit/page/page_empty.h"
#include "kit/page/page_fab.h"
#include "kit/page/page_figure.h"
#include "kit/page/page_hero.h"
#include "kit/page/page_mobile_view.h"
#include "kit/page/page_pill.h"
#include "kit/page/page_table.h"
#include "kit/page/page_table_model.h"
#include "kit/page/page_tabs.h"
#include "kit/page/stat_card.h"
#include "kit/page/stat_grid.h"
#include "kit/text/shaped_text.h"
#include "kit/text/text_block.h"
#include "kit/theme/app_text.h"
#include "kit/theme/colour_roles.h"
#include "kit/theme/display_scale.h"

#include <QBoxLayout>
#include <QEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QPainter>

#include <cmath>

namespace velora {

namespace {

// These labels are also compared in showHero() to tell the header's buttons apart, so they must
// differ from each other.
const QString kExportLabel = QStringLiteral("تصدير السجل");
const QString kMoveCashLabel = QStringLiteral("حركة نقد");

// The order has to match the column list in the constructor and the cells built in showTable(), as
// the painters are attached by these numbers.
enum SessionsColumn { colShift, colName, colPeriod, colInvoices, colSales, colCounted, colPill };

// The colour for text and icons of a tone. Plain leaves the switch and takes the base ink, as
// would a value outside the enum.
QColor sessionsInk(Tone tone) {
    switch (tone) {
        case Tone::accent:
            return Roles::accent.base;
        case Tone::muted:
            return Roles::ink.soft;
        case Tone::ok:
            return T::greenDeep;
        case Tone::danger:
            return Roles::danger.base;
        case Tone::warn:
            return Roles::warn.strong;
        case Tone::plain:
            break;
    }
    return Roles::ink.base;
}

// The background that goes with sessionsInk(). Danger shares the soft fill of warn, so those two
// differ by their ink alone; muted and plain share the neutral surface.
QColor sessionsFill(Tone tone) {
    switch (tone) {
        case Tone::accent:
            return Roles::accent.soft;
        case Tone::ok:
            return T::greenSoft;
        case Tone::danger:
        case Tone::warn:
            return Roles::warn.soft;
        case Tone::muted:
        case Tone::plain:
            break;
    }
    return Roles::surface.soft;
}

// Maps the glyphs of the view to kit icons, so that the view data need not know the kit. The
// return after the switch covers a value outside the enum.
PosIcon sessionsIcon(SessionGlyph glyph) {
    switch (glyph) {
        case SessionGlyph::cash:
            return PosIcon::cash;
        case SessionGlyph::check:
            return PosIcon::check;
        case SessionGlyph::clock:
            return PosIcon::clock;
        case SessionGlyph::alert:
            return PosIcon::alert;
        case SessionGlyph::receipt:
            return PosIcon::receipt;
        case SessionGlyph::percent:
            return PosIcon::percent;
    }
    return PosIcon::cash;
}

// With a null name the block gets no object name.
TextBlock* sessionsText(const QString& text, const TextStyle& style, const char* name = nullptr) {
    auto* block = new TextBlock(text, style);
    if (name)
        block->setObjectName(QString::fromLatin1(name));
    return block;
}

// Figures run left to right on a single line, so that signs, separators and digits keep their
// order on a right-to-left page.
TextBlock* sessionsFigureText(const QString& text, qreal size, const QColor& colour,
                              const char* name = nullptr) {
    auto* block = sessionsText(text, AppText::mono(size).withWeight(800).withColor(colour), name);
    block->setLtr(true);
    block->setSingleLine(true);
    return block;
}

PagePill* sessionsPill(const SessionPill& pill) {
    PagePillOptions options;
    options.label = pill.text;
    options.color = sessionsInk(pill.tone);
    options.background = sessionsFill(pill.tone);
    options.dot = pill.dot;
    return new PagePill(options);
}

// The card of one session: its fields, its cash lines, the verdict and the
// way to its receipts.
QWidget* sessionsDetailCard(const SessionDetailView& d, std::function<void()> toReceipts) {
    PageCardOptions options;
    options.title = d.shiftNo;
    options.icon = PosIcon::wallet;
    auto* status = sessionsPill(d.status);
    status->setObjectName(QStringLiteral("sessionsDetailStatus"));
    options.trailing = status;
    auto* card = new PageCard(options);
    card->setObjectName(QStringLiteral("sessionsDetail"));

    auto* inner = new QWidget;
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(dpMargins(16, 4, 16, 16));
    column->setSpacing(dpi(12));

    auto* fields = new QGridLayout;
    fields->setHorizontalSpacing(dpi(16));
    fields->setVerticalSpacing(dpi(10));
    // The position of a field decides its look: 0 is the name, 1 the date, and the rest are times.
    // A change of order in the view would style the wrong values.
    for (int i = 0; i < d.fields.size(); ++i) {
        const SessionFigure& f = d.fields[i];
        // The name in the sans face; the date and the times as figures.
        // The name in the sans face, the date left to right, the times as
        // they read in Arabic (the hour, then ص or م).
        TextBlock* value =
            i == 0 ? sessionsText(f.value,
                                  AppText::sans(13.5).withWeight(700).withColor(Roles::ink.base))
                   : sessionsFigureText(f.value, 13, Roles::ink.base);
        // This overrides the left-to-right setting that sessionsFigureText() made: of all the
        // fields, the date alone keeps it.
        value->setLtr(i == 1);
        value->setObjectName(QStringLiteral("sessionsField"));
        auto* figure = new PageFigure(f.label, value);
        // A grid column is as wide as the narrowest maximum of its cells: the
        // figures may take their column's width.
        figure->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        // Two fields to a row, filled in reading order: field 3 lands in row 1, column 1.
        fields->addWidget(figure, i / 2, i % 2);
    }
    fields->setColumnStretch(0, 1);
    fields->setColumnStretch(1, 1);
    column->addLayout(fields);

    column->addWidget(sessionsText(QStringLiteral("حركة الصندوق"),
                                   AppText::sans(13).withWeight(800).withColor(Roles::ink.strong)));
    auto* lines = new QVBoxLayout;
    lines->setSpacing(dpi(8));
    for (const SessionCashLine& line : d.cash) {
        // A total is set apart by a thin line above it, and by larger, heavier text below.
        if (line.total) {
            auto* rule = new FramedBox(Roles::surface.strong, Roles::none(), 0);
            // At a scale below 1 the height could round to 0 and the line would vanish, so it is
            // kept at one pixel or more.
            rule->setFixedHeight(std::max(1, dpi(1)));
            lines->addWidget(rule);
        }
        auto* row = new QHBoxLayout;
        row->setSpacing(dpi(12));
        row->addWidget(sessionsText(
            line.label, AppText::sans(line.total ? 13.5 : 12.5)
                            .withWeight(line.total ? 800 : 600)
                            .withColor(line.total ? Roles::ink.base : Roles::ink.strong)));
        row->addStretch(1);
        auto* value = sessionsFigureText(line.value, line.total ? 17 : 13, sessionsInk(line.tone),
                                         "sessionsCashValue");
        // The values share one object name; this property tells which line a value belongs to.
        value->setProperty("cashLabel", line.label);
        row->addWidget(value);
        lines->addLayout(row);
    }
    column->addLayout(lines);

    // Box, icon and text all take their colours from the verdict's one tone, so they change
    // together.
    auto* verdict = new FramedBox(sessionsFill(d.verdict.tone), Roles::none(), 12);
    verdict->setObjectName(QStringLiteral("sessionsVerdictBox"));
    auto* verdictRow = new QHBoxLayout(verdict);
    verdictRow->setContentsMargins(dpMargins(12, 10, 12, 10));
    verdictRow->setSpacing(dpi(8));
    const QColor verdictInk = sessionsInk(d.verdict.tone);
    verdictRow->addWidget(new Ic(sessionsIcon(d.verdict.glyph), 18, verdictInk), 0,
                          Qt::AlignVCenter);
    verdictRow->addWidget(
        sessionsText(d.verdict.text, AppText::sans(13.5).withWeight(800).withColor(verdictInk),
                     "sessionsVerdict"),
        1);
    column->addWidget(verdict);

    PageButtonOptions receipts;
    receipts.label = QStringLiteral("فواتير الجلسة");
    receipts.icon = PosIcon::receipt;
    receipts.kind = Tone::plain;
    receipts.expand = true;
    // The card does not know the holder. The caller supplies what the button does, which lets the
    // side column and the phone view use the same card.
    receipts.onTap = std::move(toReceipts);
    auto* button = new PageButton(receipts);
    button->setObjectName(QStringLiteral("sessionsReceipts"));
    column->addWidget(button);
    card->addChild(inner);
    return card;
}

// The small green dot beside the open session's title.
QWidget* sessionsDot() {
    // A radius of 4 on a box of 8 by 8 makes a full circle.
    auto* dot = new FramedBox(T::green, Roles::none(), 4);
    dot->setFixedSize(dpSize(8, 8));
    return dot;
}

}  // namespace

// Builds the frame that stays for the page's life: empty holders for the parts that are rebuilt,
// and the tabs and table, which are kept and only given new values.
SessionsPage::SessionsPage(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), m_container(container) {
    setObjectName(QStringLiteral("sessionsPage"));
    m_holder = new SessionsViewHolder(container, this);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_body = new PageBody;
    outer->addWidget(m_body);

    // Adds an empty section and stores its layout in the member passed by reference. The section
    // keeps its place in the body while the show methods clear and refill it, so the order of
    // these calls fixes the order on the page.
    auto holderOf = [this](QVBoxLayout*& layout) {
        auto* box = new QWidget;
        layout = new QVBoxLayout(box);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        m_body->addSection(box);
    };
    holderOf(m_hero);
    holderOf(m_banner);
    holderOf(m_stats);

    // The tab values are the filter enum as integers, and the callback below casts them back;
    // show() uses the same numbers to mark the current tab.
    const PageTabsItems items{
        {static_cast<int>(SessionsFilter::all), QStringLiteral("كل الجلسات")},
        {static_cast<int>(SessionsFilter::open), QStringLiteral("المفتوحة")},
        {static_cast<int>(SessionsFilter::offBy), QStringLiteral("غير المطابقة")}};
    m_tabs = new PageTabs(
        static_cast<int>(SessionsFilter::all), items,
        [this](const QVariant& value) {
            m_holder->setFilter(static_cast<SessionsFilter>(value.toInt()));
        },
        Tone::accent);
    m_tabs->setObjectName(QStringLiteral("sessionsFilter"));
    auto* filters = new FilterBar({m_tabs});
    m_body->addSection(filters);

    auto* split = new QWidget;
    // The direction is only a start value, as follow() changes it with the form factor.
    m_split = new QBoxLayout(QBoxLayout::TopToBottom, split);
    m_split->setContentsMargins(0, dpi(12), 0, 0);
    m_split->setSpacing(dpi(16));
    auto* listColumn = new QWidget;
    auto* list = new QVBoxLayout(listColumn);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(0);
    // The empty notice has its own layout above the table, so showTable() can replace it without
    // touching the table.
    m_empty = new QVBoxLayout;
    m_empty->setContentsMargins(0, 0, 0, 0);
    list->addLayout(m_empty);

    // The 7 has to agree with the number of columns listed below and with the cells of each row in
    // showTable().
    m_model = new PageTableModel(7, this);
    PageTableLook look;
    look.columns = {PageTableColumn(4, QStringLiteral("الجلسة")),
                    PageTableColumn(7, QStringLiteral("الموظف")),
                    PageTableColumn(6, QStringLiteral("الفترة")),
                    PageTableColumn(3, QStringLiteral("الفواتير")),
                    PageTableColumn(5, QStringLiteral("مبيعات نقدية")),
                    PageTableColumn(5, QStringLiteral("المعدود")),
                    PageTableColumn(6, QStringLiteral("الفرق"))};
    look.clickable = true;
    look.leadLineHeight = 40;
    PageTableOptions tableOptions;
    tableOptions.hideHeadOnPhone = true;
    tableOptions.fitRows = true;
    m_table = new PageTable(look, m_model, tableOptions);
    m_table->setObjectName(QStringLiteral("sessionsTable"));
    m_table->view()->setAccessibleName(QStringLiteral("الجلسات النقدية"));
    list->addWidget(m_table);
    // Takes up the spare height, so a short table stays at the top beside a taller card.
    list->addStretch(1);
    m_split->addWidget(listColumn, 1);

    m_detailColumn = new QWidget;
    m_detail = new QVBoxLayout(m_detailColumn);
    m_detail->setContentsMargins(0, 0, 0, 0);
    m_split->addWidget(m_detailColumn, 0);
    m_body->addSection(split);

    // The pills the difference column paints, from parts never shown.
    m_stamps = new QWidget(this);
    m_stamps->setObjectName(QStringLiteral("sessionsTableStamps"));
    // Hiding the parent keeps the pills inside it off the screen, while they still have an owner
    // that deletes them.
    m_stamps->hide();

    PageTableDelegate* delegate = m_table->rowDelegate();
    // Finds the view row behind a table index, or null when there is none. The check matters
    // because show() replaces m_shown before the model gets its new rows, so for a moment the two
    // may differ in length. The pointer leads into m_shown and must not be kept beyond the paint.
    auto rowOf = [this](const QModelIndex& index) -> const SessionRowView* {
        if (!m_shown || index.row() < 0 || index.row() >= m_shown->rows.size())
            return nullptr;
        return &m_shown->rows[index.row()];
    };
    delegate->setCellPainter(
        colName, [this, rowOf](QPainter& p, const QRectF& cell, const QModelIndex& index) {
            const SessionRowView* row = rowOf(index);
            if (!row)
                return;
            // The opener and, under it, the business date, left to right.
            ShapedTextOptions nameOptions;
            // Rounded down to whole pixels, so the shaped line is never wider than its cell.
            nameOptions.width = std::floor(cell.width());
            nameOptions.singleLine = true;
            nameOptions.direction = layoutDirection();
            const ShapedText name =
                ShapedText::shape(row->name,
                                  AppText::sans(13.5).withWeight(700).withColor(
                                      row->nameKnown ? Roles::ink.base : Roles::ink.soft),
                                  nameOptions);
            ShapedTextOptions dateOptions = nameOptions;
            dateOptions.direction = Qt::LeftToRight;
            const ShapedText date = ShapedText::shape(
                row->businessDate, AppText::mono(11).withColor(Roles::ink.soft), dateOptions);
            // The side is worked out here from the page's direction. AlignAbsolute keeps Qt from
            // mirroring it a second time on a right-to-left page.
            const Qt::Alignment start =
                (layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft) |
                Qt::AlignAbsolute;
            // Both lines are centred as one block if they fit. With heights of 18 and 14 in a cell
            // 40 tall, the name starts at 4 and the date at 22. In a lower cell the date is left
            // out and the name is centred alone.
            if (cell.height() >= name.height() + date.height()) {
                qreal top = cell.center().y() - (name.height() + date.height()) / 2;
                name.draw(p, QRectF(cell.left(), top, cell.width(), name.height()), start);
                top += name.height();
                date.draw(p, QRectF(cell.left(), top, cell.width(), date.height()), start);
            } else {
                name.draw(p,
                          QRectF(cell.left(), cell.center().y() - name.height() / 2, cell.width(),
                                 name.height()),
                          start);
            }
        });
    delegate->setCellPainter(
        colPill, [this, rowOf](QPainter& p, const QRectF& cell, const QModelIndex& index) {
            const SessionRowView* row = rowOf(index);
            if (!row)
                return;
            // Pills are reused by text and tone, so painting does not build a widget for each cell
            // each time. The slash keeps the text and the number apart in the key.
            const QString key = row->pill.text + QLatin1Char('/') +
                                QString::number(static_cast<int>(row->pill.tone));
            QWidget* pill = m_pills.value(key);
            if (!pill) {
                pill = sessionsPill(row->pill);
                pill->setParent(m_stamps);
                m_pills.insert(key, pill);
            }
            PageTableDelegate::paintPart(p, *pill, cell, layoutDirection());
        });
    // A tap is reported by the session's id and not by its row number, which may mean another
    // session after a change of filter. The holder is also told whether this is a phone.
    m_table->setOnRowTap([this](int row) {
        if (m_shown && row >= 0 && row < m_shown->rows.size())
            m_holder->press(m_shown->rows[row].id, m_layout.isPhone());
    });

    connect(m_holder, &StateHolderBase::changed, this, [this] { show(m_holder->state()); });
    // Needed before the first show(), because the banner, the detail column and the phone view all
    // read m_layout.
    m_layout = PosLayout::resolve(this);
    show(m_holder->state());
}

// The scope is looked up among the page's surroundings, so the lookup is repeated when the page is
// shown or gets another parent. The event still goes on to QWidget.
bool SessionsPage::event(QEvent* event) {
    if (event->type() == QEvent::Show || event->type() == QEvent::ParentChange)
        findScope();
    return QWidget::event(event);
}

void SessionsPage::keyPressEvent(QKeyEvent* event) {
    // Escape goes back from the phone detail view, as its back button does.
    if (event->key() == Qt::Key_Escape && m_phone && !m_phone->isClosing()) {
        m_phone->back();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Follows the nearest layout scope. The old one is disconnected first, or a page moved elsewhere
// would still react to the scope it left.
void SessionsPage::findScope() {
    PosLayoutScope* scope = PosLayoutScope::nearest(this);
    if (scope != m_scope) {
        if (m_scope)
            disconnect(m_scope, nullptr, this, nullptr);
        m_scope = scope;
        if (scope) {
            connect(scope, &PosLayoutScope::changed, this,
                    [this](const PosLayout& layout) { follow(layout); });
        }
    }
    // Runs even if the scope is the same or there is none, so the page catches up with the layout
    // that holds now.
    follow(PosLayout::resolve(this));
}

void SessionsPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The phone view lies over the page and is in no layout, so its size has to be set by hand.
    if (m_phone)
        m_phone->setGeometry(rect());
}

// Rearranges the page for a form factor. Calls that bring the same one return early, except the
// first, which has to set up the split.
void SessionsPage::follow(const PosLayout& layout) {
    if (m_laidOut && layout.formFactor() == m_layout.formFactor())
        return;
    m_laidOut = true;
    m_layout = layout;
    // In reading order: the table at the start, the card after it.
    if (layout.isDesktop()) {
        m_split->setDirection(QBoxLayout::LeftToRight);
        m_detailColumn->setFixedWidth(dpi(322));
    } else {
        m_split->setDirection(QBoxLayout::TopToBottom);
        // Undoes setFixedWidth() from the desktop branch. That call sets both the minimum and the
        // maximum, so both have to be released.
        m_detailColumn->setMinimumWidth(0);
        m_detailColumn->setMaximumWidth(QWIDGETSIZE_MAX);
    }
    // The session shown may have to move between the side column and the phone view, though the
    // holder's state has not changed.
    if (m_shown) {
        m_detailColumn->setVisible(!layout.isPhone() && m_shown->detail.has_value());
        showPhoneDetail(*m_shown);
    }
}

// Applies a new state. Sections whose data is unchanged keep their widgets, and with them focus
// and scroll position; with no earlier state everything is built.
void SessionsPage::show(const SessionsView& view) {
    // A copy, because the next line overwrites m_shown. That has to happen before the table is
    // redrawn, as the cell painters read from it.
    const std::optional<SessionsView> before = m_shown;
    m_shown = view;
    if (!before || before->moveCashShown != view.moveCashShown)
        showHero(view.moveCashShown);
    if (!before || before->banner != view.banner)
        showBanner(view.banner);
    if (!before || before->stats != view.stats)
        showStats(view.stats);
    m_tabs->setValue(static_cast<int>(view.filter));
    if (!before || before->rows != view.rows || before->empty != view.empty)
        showTable(view);
    if (!before || before->detail != view.detail)
        showDetail(view.detail);
    // Not compared with the last state here: the outcome also depends on the form factor and on
    // whether the detail is open, and showPhoneDetail() sorts that out itself.
    showPhoneDetail(view);
    // Comes last, because the steps above may have replaced buttons that belong in the chain.
    chainTabs();
}

// Builds the header with its actions. The cash move comes first and is left out when the view does
// not offer it; the export is there in both cases.
void SessionsPage::showHero(bool moveCash) {
    clearLayout(m_hero);
    QList<PageButtonOptions> actions;
    if (moveCash) {
        PageButtonOptions move;
        move.label = kMoveCashLabel;
        move.icon = PosIcon::cash;
        move.kind = Tone::plain;
        move.phone = PagePhoneButton::icon;
        move.onTap = [this] { showCashMoveModal(this, m_container); };
        actions.append(move);
    }
    PageButtonOptions exportLog;
    exportLog.label = kExportLabel;
    exportLog.icon = PosIcon::download;
    exportLog.kind = Tone::plain;
    exportLog.phone = PagePhoneButton::icon;
    exportLog.onTap = [this] {
        showReportExportModal(this, m_container, ReportKind::sessions,
                              QStringLiteral("تصدير الجلسات النقدية"));
    };
    actions.append(exportLog);
    auto* hero = new PageHero(QStringLiteral("الجلسات النقدية"), PosIcon::cash, actions);
    hero->setObjectName(QStringLiteral("sessionsHero"));
    // The header builds its buttons again for each form; name them each time.
    auto nameButtons = [hero] {
        for (PageButton* b : hero->buttons()) {
            if (b->options().label == kExportLabel) {
                b->setObjectName(QStringLiteral("sessionsExport"));
            } else if (b->options().label == kMoveCashLabel) {
                b->setObjectName(QStringLiteral("sessionsMoveCash"));
            }
        }
    };
    // Called once for the buttons that exist already, and registered below for those the header
    // makes later.
    nameButtons();
    afterEachHeroRebuild(hero, nameButtons);
    m_hero->addWidget(hero);
}

void SessionsPage::showBanner(const std::optional<SessionBannerView>& banner) {
    clearLayout(m_banner);
    // Without an open session the section stays empty and takes no room, as the gap below the
    // banner belongs to the wrapper built at the end.
    if (!banner)
        return;
    auto* box = new FramedBox(Roles::accent.soft, Roles::accentMint, 16);
    box->setObjectName(QStringLiteral("sessionsBanner"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(dpMargins(18, 14, 18, 16));
    column->setSpacing(dpi(6));
    auto* head = new QHBoxLayout;
    head->setSpacing(dpi(8));
    head->addWidget(sessionsDot(), 0, Qt::AlignVCenter);
    head->addWidget(
        sessionsText(banner->title, AppText::sans(15).withWeight(800).withColor(Roles::ink.base),
                     "sessionsBannerTitle"),
        1);
    column->addLayout(head);
    column->addWidget(sessionsText(banner->line,
                                   AppText::sans(12.5).withWeight(600).withColor(Roles::ink.soft),
                                   "sessionsBannerLine"));
    auto* figures = new QGridLayout;
    figures->setContentsMargins(0, dpi(6), 0, 0);
    figures->setHorizontalSpacing(dpi(18));
    figures->setVerticalSpacing(dpi(10));
    // A phone gets two figures to a line, other forms four. The figure at index 3 is then at row
    // 1, column 1 on a phone, and at row 0, column 3 elsewhere.
    const int perLine = m_layout.isPhone() ? 2 : 4;
    for (int i = 0; i < banner->figures.size(); ++i) {
        const SessionFigure& f = banner->figures[i];
        auto* value = sessionsFigureText(f.value, 17, Roles::ink.base, "sessionsBannerFigure");
        // Ties the value to its label, as the figures share one object name.
        value->setProperty("figureLabel", f.label);
        auto* figure = new PageFigure(f.label, value);
        figure->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        figures->addWidget(figure, i / perLine, i % perLine);
    }
    column->addLayout(figures);
    auto* actions = new QHBoxLayout;
    actions->setContentsMargins(0, dpi(6), 0, 0);
    PageButtonOptions close;
    close.label = QStringLiteral("إغلاق اليوم");
    close.icon = PosIcon::lock;
    close.onTap = [this] { m_holder->goToDayClose(); };
    auto* button = new PageButton(close);
    button->setObjectName(QStringLiteral("sessionsCloseDay"));
    actions->addWidget(button);
    actions->addStretch(1);
    column->addLayout(actions);

    auto* wrap = new QWidget;
    auto* wrapColumn = new QVBoxLayout(wrap);
    // The bottom margin sits outside the coloured box, so it separates the banner from the figures
    // and disappears together with it.
    wrapColumn->setContentsMargins(0, 0, 0, dpi(16));
    wrapColumn->addWidget(box);
    m_banner->addWidget(wrap);
}

void SessionsPage::showStats(const QList<SessionStat>& stats) {
    clearLayout(m_stats);
    // The names go by position, so they fit only while the view delivers its figures in this
    // order.
    static const char* const names[] = {"sessionsStatCount", "sessionsStatAverage",
                                        "sessionsStatUnmatched", "sessionsStatNet"};
    QList<StatCard*> cards;
    for (int i = 0; i < stats.size(); ++i) {
        const SessionStat& s = stats[i];
        StatCardOptions options;
        options.label = s.label;
        // A sign stays before its figure in a right-to-left page.
        options.value = isolate(s.value, {.leftToRight = true});
        options.unit = s.unit;
        options.icon = sessionsIcon(s.glyph);
        options.tone = s.tone;
        auto* card = new StatCard(options);
        // The array has four names; a card beyond them is shown without one instead of reading
        // past the end.
        if (i < 4)
            card->setObjectName(QString::fromLatin1(names[i]));
        cards.append(card);
    }
    auto* grid = new StatGrid(cards);
    grid->setObjectName(QStringLiteral("sessionsStats"));
    m_stats->addWidget(grid);
}

// Refills the table in place. The view, its delegate and its painters stay, and only the rows of
// the model are exchanged.
void SessionsPage::showTable(const SessionsView& view) {
    clearLayout(m_empty);
    if (view.empty) {
        auto* empty =
            new PageEmpty(sessionsIcon(view.empty->glyph), view.empty->title, view.empty->message);
        empty->setObjectName(QStringLiteral("sessionsEmpty"));
        m_empty->addWidget(empty);
    }
    // The keyboard's current row stays on the same session across a redraw.
    const QModelIndex keyRow = m_table->view()->currentIndex();
    QString currentId;
    // Read before m_rowIds is cleared, as the index still refers to the rows of the last redraw.
    // The bounds check covers an index beyond that list.
    if (keyRow.isValid() && keyRow.row() < m_rowIds.size())
        currentId = m_rowIds[keyRow.row()];
    m_rowIds.clear();
    for (const SessionRowView& r : view.rows)
        m_rowIds.append(r.id);
    QList<QList<PageTableCell>> rows;
    std::optional<int> selected;
    for (const SessionRowView& r : view.rows) {
        // The size before the append is the index this row is about to get: for the third row it
        // is 2. Should more than one row be marked, the last one counts.
        if (r.selected)
            selected = static_cast<int>(rows.size());
        // One cell for each column, in the order of the enum. The name and the pill are drawn by
        // the painters set in the constructor, and their cells carry the plain text.
        rows.append({PageTableCell(r.shiftNo, PageCellLook::muted, Roles::accent.base),
                     PageTableCell(r.name), PageTableCell(r.period),
                     PageTableCell(r.invoices, PageCellLook::number),
                     PageTableCell(r.cashSales, PageCellLook::number),
                     PageTableCell(r.counted, PageCellLook::number), PageTableCell(r.pill.text)});
    }
    m_model->setRows(rows);
    m_model->setSelectedRow(selected);
    // Looks for the remembered session among the new rows and makes it current again at its new
    // place. If a filter has removed it, or nothing was current, no row is set here.
    for (int i = 0; !currentId.isEmpty() && i < view.rows.size(); ++i) {
        if (view.rows[i].id == currentId)
            m_table->view()->setCurrentIndex(m_model->index(i, 0));
    }
    m_table->setVisible(!view.rows.isEmpty());
}

// Fills the side column. The card is built on a phone too, where the column stays hidden, so
// follow() only has to show the column when the form factor changes.
void SessionsPage::showDetail(const std::optional<SessionDetailView>& detail) {
    clearLayout(m_detail);
    m_detailColumn->setVisible(!m_layout.isPhone() && detail.has_value());
    if (!detail)
        return;
    m_detail->addWidget(sessionsDetailCard(*detail, [this] { m_holder->goToReceipts(); }));
    m_detail->addStretch(1);
}

// Brings the phone view in line with the state: removes it, opens it, or refreshes the one that is
// open. It needs all three at once: a phone layout, the holder's open flag and a detail to show.
void SessionsPage::showPhoneDetail(const SessionsView& view) {
    const bool wanted = m_layout.isPhone() && view.phoneDetailOpen && view.detail;
    // A view that goes may be inside its own slide's end: it leaves later.
    auto drop = [this] {
        if (m_phone) {
            m_phone->hide();
            m_phone->deleteLater();
        }
        // The pointers are cleared at once although the deletion waits for the event loop, so
        // nothing here can use the old view in the meantime.
        m_phone = nullptr;
        m_phoneBody = nullptr;
        m_phoneFor.clear();
    };
    if (!wanted) {
        drop();
        return;
    }
    // The view is built anew only for a different session. For the same one it stays open, so a
    // refresh neither moves the focus nor starts the slide again.
    if (!m_phone || m_phoneFor != view.detail->id) {
        drop();
        auto* body = new QWidget;
        m_phoneBody = new QVBoxLayout(body);
        m_phoneBody->setContentsMargins(0, 0, 0, 0);
        // Going back only tells the holder. The view itself goes when the changed state arrives
        // here with the open flag cleared.
        m_phone = new PageMobileView(
            view.detail->shiftNo, view.detail->openerName, [this] { m_holder->closePhoneDetail(); },
            body, this);
        m_phone->setObjectName(QStringLiteral("sessionsPhoneDetail"));
        m_phone->setGeometry(rect());
        m_phoneFor = view.detail->id;
        m_phone->show();
        // The view is a sibling of the page's own sections, so it has to be raised to cover them.
        m_phone->raise();
        // The keyboard goes with the eye: into the view, on its way back.
        m_phone->backButton()->setFocus(Qt::OtherFocusReason);
    }
    // The card is replaced on every call, for a new view and for one that stays, so its content
    // follows the latest state.
    clearLayout(m_phoneBody);
    m_phoneBody->addWidget(sessionsDetailCard(*view.detail, [this] { m_holder->goToReceipts(); }));
}

// Sets the order of the Tab key by hand. Widgets that are rebuilt would otherwise come after the
// older ones, wherever they stand on the page.
void SessionsPage::chainTabs() {
    // Header, banner, filter, table, card: the order they are read in.
    QList<QWidget*> chain;
    for (auto* hero : findChildren<PageHero*>()) {
        for (PageButton* b : hero->buttons())
            chain.append(b);
    }
    // Present only while a banner is shown; without it the chain goes on with the filter tabs.
    if (auto* close = findChild<PageButton*>(QStringLiteral("sessionsCloseDay")))
        chain.append(close);
    for (PageTab* tab : m_tabs->tabs())
        chain.append(tab);
    chain.append(m_table->view());
    for (auto* receipts : m_detailColumn->findChildren<PageButton*>())
        chain.append(receipts);
    // Qt places the second widget right after the first, so the pairs have to be set from front to
    // back: A to B, then B to C. A chain of fewer than two widgets sets nothing.
    for (int i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain[i - 1], chain[i]);
}

}  // namespace velora
