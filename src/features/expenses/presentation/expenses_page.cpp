/*
 * Draws the expenses page from the view its holder publishes and turns taps into calls on the
 * holder or into dialogs. The constructor lays out the sections once; after that each changed
 * signal goes to show(), which compares the new view with m_shown and rebuilds just the sections
 * that differ. The model holds the table's text, while the tile, title, category and action
 * columns are painted from m_shown, so both must list the rows in the same order. Recording and
 * reversing take the posting context before their dialog opens and start the holder's task when it
 * closes with a result.
 */
#include "features/expenses/presentation/expenses_page.h"

#include "core/providers/provider_container.h"
#include "core/utils/async.h"
#include "features/expenses/presentation/expense_dialogs.h"
#include "kit/controls/note.h"
#include "kit/icon/ic.h"
#include "kit/layout/flow_layout.h"
#include "kit/layout/layout_clearing.h"
#include "kit/nav/filter_bar.h"
#include "kit/nav/page_search_field.h"
#include "kit/page/page_body.h"
#include "kit/page/page_button.h"
#include "kit/page/page_card.h"
#include "kit/page/page_chip.h"
#include "kit/page/page_empty.h"
#include "kit/page/page_fab.h"
#include "kit/page/page_hero.h"
#include "kit/page/page_icon_button.h"
#include "kit/page/page_pill.h"
#include "kit/page/page_table.h"
#include "kit/page/page_table_model.h"
#include "kit/page/stat_card.h"
#include "kit/page/stat_grid.h"
#include "kit/style/kit_styles.h"
#include "kit/text/shaped_text.h"
#include "kit/theme/app_text.h"
#include "kit/theme/colour_roles.h"
#include "kit/theme/display_scale.h"

#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <cmath>

namespace velora {

namespace {

// The first two labels also identify the hero's buttons when showHero() gives them object names,
// so they must stay different from each other.
const QString kRecordLabel = QStringLiteral("مصروف جديد");
const QString kCategoriesLabel = QStringLiteral("الفئات");
const QString kReverseTip = QStringLiteral("إلغاء بقيد عكسي");

// The order must match look.columns and the cells that showList() appends, and the model's column
// count of 6 must match the number of values.
enum ExpensesColumn { colTile, colTitle, colAmount, colCategory, colCreator, colAction };

PosIcon expensesIcon(ExpenseGlyph glyph) {
    switch (glyph) {
        case ExpenseGlyph::wallet:
            return PosIcon::wallet;
        case ExpenseGlyph::receipt:
            return PosIcon::receipt;
        case ExpenseGlyph::calendar:
            return PosIcon::calendar;
        case ExpenseGlyph::tag:
            return PosIcon::tag;
    }
    // Reached just by a value outside the enum. The switch has no default, so a compiler can warn
    // when a new glyph is left out.
    return PosIcon::wallet;
}

QColor expensesInk(Tone tone) {
    switch (tone) {
        case Tone::ok:
            return Roles::ok.strong;
        case Tone::warn:
            return Roles::warn.strong;
        case Tone::danger:
            return Roles::danger.base;
        case Tone::accent:
            return Roles::accent.base;
        case Tone::muted:
            return Roles::ink.soft;
        case Tone::plain:
            break;
    }
    return Roles::ink.base;
}

// The leading edge as an absolute side. Without Qt::AlignAbsolute, Qt's layout-aware drawing
// treats left and right as leading and trailing and would swap them again in a right-to-left
// layout.
Qt::Alignment expensesStart(Qt::LayoutDirection direction) {
    return (direction == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute;
}

}  // namespace

ExpensesPage::ExpensesPage(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), m_container(container) {
    setObjectName(QStringLiteral("expensesPage"));
    // Created first, because the search callback and the show() at the end of the constructor use
    // it.
    m_holder = new ExpensesViewHolder(container, this);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_body = new PageBody;
    outer->addWidget(m_body);

    // Adds an empty section to the body and leaves its layout in the given member, for the show
    // methods to clear and refill. Sections stand in the order they are added, so the order of
    // these calls is the order on the page.
    auto holderOf = [this](QVBoxLayout*& layout) {
        auto* box = new QWidget;
        layout = new QVBoxLayout(box);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        m_body->addSection(box);
    };
    holderOf(m_hero);
    holderOf(m_stats);
    holderOf(m_error);

    // The search field is built once and stays outside the refilled sections, so it keeps its text
    // and focus while typing changes the chips and the rows.
    m_search = new PageSearchField([this](const QString& text) { m_holder->setSearch(text); }, 260);
    m_search->setObjectName(QStringLiteral("expensesSearch"));
    m_search->edit()->setPlaceholderText(QStringLiteral("ابحث في البيان أو الفئة أو المستخدم…"));
    auto* filters = new FilterBar({m_search});
    filters->setObjectName(QStringLiteral("expensesFilters"));
    m_body->addSection(filters);
    holderOf(m_chips);

    auto* card = new PageCard;
    card->setObjectName(QStringLiteral("expensesCard"));
    // The empty notice and the table share the card: showList() fills this box when the view has a
    // notice and hides the table when there are no rows.
    auto* emptyBox = new QWidget;
    m_empty = new QVBoxLayout(emptyBox);
    m_empty->setContentsMargins(0, 0, 0, 0);
    card->addChild(emptyBox);

    m_model = new PageTableModel(6, this);
    PageTableLook look;
    look.columns = {PageTableColumn(2),
                    PageTableColumn(10, QStringLiteral("البيان")),
                    PageTableColumn(5, QStringLiteral("المبلغ")),
                    PageTableColumn(5, QStringLiteral("الفئة")),
                    PageTableColumn(5, QStringLiteral("المستخدم")),
                    PageTableColumn(2)};
    look.leading = QList<int>{colTile, colTitle};
    look.footer = {colAction};
    look.leadLineHeight = 44;
    PageTableOptions tableOptions;
    tableOptions.hideHeadOnPhone = true;
    tableOptions.fitRows = true;
    m_table = new PageTable(look, m_model, tableOptions);
    m_table->setObjectName(QStringLiteral("expensesTable"));
    m_table->view()->setAccessibleName(QStringLiteral("المصاريف"));
    card->addChild(m_table);
    m_body->addSection(card);

    // Parts the cells paint, never shown themselves.
    m_stamps = new QWidget(this);
    m_stamps->setObjectName(QStringLiteral("expensesTableStamps"));
    m_stamps->hide();

    // Looks the row up at paint time, because a pointer kept from an earlier view would dangle
    // once show() replaces m_shown. The view is replaced before the model gets its rows, so for a
    // moment the table can have 5 rows and the view 3; row 4 then gives null and nothing is
    // painted.
    auto rowOf = [this](const QModelIndex& index) -> const ExpenseRowView* {
        if (!m_shown || index.row() < 0 || index.row() >= m_shown->rows.size())
            return nullptr;
        return &m_shown->rows[index.row()];
    };
    // Keeps one pill for each pair of text and ink and paints it in as many cells as need it. The
    // fill isn't part of the key, so an ink must come with the same fill in each call, as it does
    // below.
    auto pillOf = [this](const QString& text, const QColor& ink, const QColor& fill) {
        const QString key = text + QLatin1Char('/') + ink.name();
        QWidget* pill = m_pills.value(key);
        if (!pill) {
            PagePillOptions options;
            options.label = text;
            options.color = ink;
            options.background = fill;
            pill = new PagePill(options, m_stamps);
            m_pills.insert(key, pill);
        }
        return pill;
    };
    PageTableDelegate* delegate = m_table->rowDelegate();
    // The painters capture rowOf and pillOf by value, since these are locals of the constructor
    // and painting happens after it has returned.
    delegate->setCellPainter(colTile, [this, rowOf](QPainter& p, const QRectF& cell,
                                                    const QModelIndex& index) {
        const ExpenseRowView* row = rowOf(index);
        if (!row)
            return;
        const qreal side = dp(32);
        // The tile sits at the leading edge. In a cell from 0 to 80 with a side of 32 it starts at
        // 48 in a right-to-left layout and at 0 otherwise.
        const qreal x = layoutDirection() == Qt::RightToLeft ? cell.right() - side : cell.left();
        const QRectF tile(x, cell.center().y() - side / 2, side, side);
        p.save();
        p.setOpacity(row->live ? 1.0 : 0.5);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(row->reversing ? Roles::ok.soft : Roles::warn.soft);
        p.drawRoundedRect(tile, dp(9), dp(9));
        const qreal icon = dp(16);
        Ic::paint(p, QRectF(tile.center().x() - icon / 2, tile.center().y() - icon / 2, icon, icon),
                  row->reversing ? PosIcon::arrowUp : PosIcon::wallet,
                  row->reversing ? Roles::ok.strong : Roles::warn.strong);
        p.restore();
    });
    delegate->setCellPainter(
        colTitle, [this, rowOf, pillOf](QPainter& p, const QRectF& cell, const QModelIndex& index) {
            const ExpenseRowView* row = rowOf(index);
            if (!row)
                return;
            p.save();
            p.setOpacity(row->live ? 1.0 : 0.55);
            QWidget* pill = nullptr;
            if (!row->pill.isEmpty()) {
                pill = row->reversing ? pillOf(row->pill, Roles::ok.strong, Roles::ok.soft)
                                      : pillOf(row->pill, Roles::ink.soft, Roles::surface.soft);
            }
            // The pill and a gap are set aside before the title is shaped, so a long title leaves
            // room for them. At scale 1 a cell of 200 with a pill of 50 leaves 142 for the title;
            // in a narrow cell the title still gets 40.
            const qreal pillWidth = pill ? pill->sizeHint().width() + dp(8) : 0;
            ShapedTextOptions titleOptions;
            titleOptions.width = std::max<qreal>(dp(40), std::floor(cell.width() - pillWidth));
            titleOptions.singleLine = true;
            titleOptions.direction = layoutDirection();
            const ShapedText title = ShapedText::shape(row->title,
                                                       AppText::sans(13.5)
                                                           .withWeight(700)
                                                           .withColor(Roles::ink.base)
                                                           .withStrikeThrough(row->reversed),
                                                       titleOptions);
            ShapedTextOptions stampOptions;
            stampOptions.width = std::floor(cell.width());
            stampOptions.singleLine = true;
            stampOptions.direction = layoutDirection();
            const ShapedText stamp = ShapedText::shape(
                row->stamp, AppText::mono(11).withColor(Roles::ink.soft), stampOptions);
            const Qt::Alignment start = expensesStart(layoutDirection());
            // Title and stamp are centred as one block. With heights 18 and 14 and a gap of 2 the
            // total is 34, so in a cell centred at 22 the title starts at 5 and the stamp at 25.
            const qreal total = title.height() + dp(2) + stamp.height();
            qreal top = cell.center().y() - total / 2;
            const QRectF titleBox(cell.left(), top, cell.width(), title.height());
            title.draw(p, titleBox, start);
            if (pill) {
                // Uses the width the title came out at, not the width it was allowed, so the pill
                // follows directly after a short title. A title of 60 moves the leading edge of
                // the pill's cell by 68 at scale 1.
                const qreal used = title.width() + dp(8);
                QRectF pillCell = titleBox;
                if (layoutDirection() == Qt::RightToLeft)
                    pillCell.setRight(titleBox.right() - used);
                else
                    pillCell.setLeft(titleBox.left() + used);
                // The painter's opacity is handed on explicitly, so that the pill is drawn with
                // the same fading as the title.
                PageTableDelegate::paintPart(p, *pill, pillCell, layoutDirection(), p.opacity());
            }
            top += title.height() + dp(2);
            stamp.draw(p, QRectF(cell.left(), top, cell.width(), stamp.height()), start);
            p.restore();
        });
    delegate->setCellPainter(colCategory, [this, rowOf, pillOf](QPainter& p, const QRectF& cell,
                                                                const QModelIndex& index) {
        const ExpenseRowView* row = rowOf(index);
        if (!row)
            return;
        // A missing category is painted as a dash without a pill. showList() puts the same dash in
        // the model, so the model's text agrees with what is seen.
        if (!row->category) {
            ShapedTextOptions options;
            options.width = std::floor(cell.width());
            options.singleLine = true;
            options.direction = layoutDirection();
            const ShapedText dash = ShapedText::shape(
                QStringLiteral("—"), AppText::sans(13).withColor(Roles::ink.soft), options);
            dash.draw(p,
                      QRectF(cell.left(), cell.center().y() - dash.height() / 2, cell.width(),
                             dash.height()),
                      expensesStart(layoutDirection()));
            return;
        }
        QWidget* pill = pillOf(*row->category, Roles::accent.base, Roles::accent.soft);
        PageTableDelegate::paintPart(p, *pill, cell, layoutDirection(), row->live ? 1.0 : 0.55);
    });
    delegate->setCellPainter(colAction, [this, rowOf](QPainter& p, const QRectF& cell,
                                                      const QModelIndex& index) {
        const ExpenseRowView* row = rowOf(index);
        // The button is just painted, not a widget. The tap handler below tests reversible again
        // before it acts.
        if (!row || !row->reversible)
            return;
        const qreal side = dp(30);
        // The trailing edge, opposite the tile: the left side of the cell in a right-to-left
        // layout.
        const qreal x = layoutDirection() == Qt::RightToLeft ? cell.left() : cell.right() - side;
        const QRectF box(x, cell.center().y() - side / 2, side, side);
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Roles::surface.strong, dp(1)));
        p.setBrush(Roles::surface.base);
        // A pen draws half its width on either side of the path, so the inset of 0.5 keeps an
        // outline of width 1 within the box.
        p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), dp(8), dp(8));
        const qreal icon = dp(15);
        Ic::paint(p, QRectF(box.center().x() - icon / 2, box.center().y() - icon / 2, icon, icon),
                  PosIcon::close, Roles::danger.base);
        p.restore();
    });
    // The reverse button: a click on it, or Space on the current row.
    m_table->view()->setOnCellTap(
        [this](int row, int column) {
            // The bounds are tested before rows[row] is read, as the row comes from the table and
            // may not exist in the view. False means that no dialog was asked for.
            if (column != colAction || !m_shown || row < 0 || row >= m_shown->rows.size() ||
                !m_shown->rows[row].reversible)
                return false;
            startReverse(m_shown->rows[row].id);
            return true;
        },
        colAction);

    connect(m_holder, &StateHolderBase::changed, this, [this] { show(m_holder->state()); });
    show(m_holder->state());
}

void ExpensesPage::show(const ExpensesView& view) {
    // The old view is copied for the comparisons and m_shown is replaced before anything is drawn,
    // because the painters and the tap handler read it. Without an old view each part counts as
    // changed.
    const std::optional<ExpensesView> before = m_shown;
    m_shown = view;
    if (!before || before->recordEnabled != view.recordEnabled)
        showHero(view.recordEnabled);
    if (!before || before->stats != view.stats)
        showStats(view.stats);
    if (!before || before->error != view.error)
        showError(view.error);
    if (!before || before->chips != view.chips)
        showChips(view.chips);
    if (!before || before->rows != view.rows || before->empty != view.empty)
        showList(view);
    // Rebuilt sections contain new widgets that have no place in the tab order yet, so the chain
    // is set again after all of them.
    chainTabs();
}

void ExpensesPage::showHero(bool recordEnabled) {
    clearLayout(m_hero);
    PageButtonOptions categories;
    categories.label = kCategoriesLabel;
    categories.icon = PosIcon::tag;
    categories.kind = Tone::plain;
    categories.onTap = [this] { showExpenseCategoriesDialog(this, m_container); };
    PageButtonOptions record;
    record.label = kRecordLabel;
    record.icon = PosIcon::plus;
    record.kind = Tone::accent;
    // The record button is built in either case; while recording isn't offered it just has no
    // onTap.
    if (recordEnabled)
        record.onTap = [this] { startRecord(); };
    auto* hero = new PageHero(QStringLiteral("المصاريف"), PosIcon::wallet, {categories, record});
    hero->setObjectName(QStringLiteral("expensesHero"));
    // Object names and tab places belong to the button widgets, so this has to run again whenever
    // the hero makes new ones. Buttons are matched by label and don't depend on their order. On
    // the first call the hero isn't in the page yet and chainTabs() can't find it; the chainTabs()
    // at the end of show() picks it up.
    auto nameButtons = [hero, this] {
        for (PageButton* b : hero->buttons()) {
            if (b->options().label == kRecordLabel)
                b->setObjectName(QStringLiteral("expensesRecord"));
            else if (b->options().label == kCategoriesLabel)
                b->setObjectName(QStringLiteral("expensesCategories"));
        }
        chainTabs();
    };
    nameButtons();
    afterEachHeroRebuild(hero, nameButtons);
    m_hero->addWidget(hero);
}

void ExpensesPage::showStats(const QList<ExpenseStatView>& stats) {
    clearLayout(m_stats);
    // The names go by position, so they rely on the order of the stats in the view. A fifth card
    // would be shown without a name, as the index check below keeps the array from being read past
    // its end.
    static const char* const names[] = {"expensesStatToday", "expensesStatTodayCount",
                                        "expensesStatWindow", "expensesStatCategories"};
    QList<StatCard*> cards;
    for (int i = 0; i < stats.size(); ++i) {
        const ExpenseStatView& s = stats[i];
        StatCardOptions options;
        options.label = s.label;
        options.value = s.value;
        options.unit = s.unit;
        options.icon = expensesIcon(s.glyph);
        options.tone = s.tone;
        // The window's total is a plain figure; the teal of the categories is
        // the accent's.
        auto* card = new StatCard(options);
        if (i < 4)
            card->setObjectName(QString::fromLatin1(names[i]));
        cards.append(card);
    }
    auto* grid = new StatGrid(cards);
    grid->setObjectName(QStringLiteral("expensesStats"));
    m_stats->addWidget(grid);
}

void ExpensesPage::showError(const std::optional<QString>& error) {
    clearLayout(m_error);
    if (!error)
        return;
    // The button just asks the holder. The strip itself goes when a view without an error reaches
    // show() and this method clears the section.
    auto* close = new PageIconButton(
        PosIcon::close, [this] { m_holder->clearError(); }, QStringLiteral("إغلاق"));
    close->setObjectName(QStringLiteral("expensesErrorClose"));
    Note::Parts parts;
    parts.icon = PosIcon::alert;
    parts.after = close;
    parts.inset = QMargins(0, 0, 0, 14);
    parts.name = QStringLiteral("expensesError");
    m_error->addWidget(new Note(*error, st::errorNote, parts));
}

void ExpensesPage::showChips(const QList<ExpenseChipView>& chips) {
    clearLayout(m_chips);
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("expensesChips"));
    auto* flow = new FlowLayout(row, 8, 8);
    flow->setContentsMargins(0, dpi(12), 0, dpi(12));
    for (int i = 0; i < chips.size(); ++i) {
        const ExpenseChipView& c = chips[i];
        PageChipOptions options;
        options.label = c.label;
        options.selected = c.selected;
        options.count = static_cast<int>(c.count);
        // The index refers to the chips of the view being shown. It stays right because a change
        // in that list rebuilds the whole row with new callbacks.
        options.onTap = [this, i] { m_holder->tapChip(i); };
        auto* chip = new PageChip(options);
        chip->setObjectName(QStringLiteral("expensesChip"));
        // The chips share one object name, so the label is kept as a property to tell them apart.
        chip->setProperty("chipLabel", c.label);
        flow->addWidget(chip);
    }
    m_chips->addWidget(row);
}

void ExpensesPage::showList(const ExpensesView& view) {
    clearLayout(m_empty);
    if (view.empty) {
        auto* empty = new PageEmpty(PosIcon::wallet, view.empty->title, view.empty->message);
        empty->setObjectName(QStringLiteral("expensesEmpty"));
        m_empty->addWidget(empty);
    }
    // The keyboard's current row stays on the same entry across a redraw.
    const QModelIndex keyRow = m_table->view()->currentIndex();
    // m_rowIds still lists the rows drawn before. With a, b, c and current row 1 the id is b; if
    // the new rows are x, a, b, the current row is set to 2 below.
    const QString currentId =
        keyRow.isValid() && keyRow.row() < m_rowIds.size() ? m_rowIds[keyRow.row()] : QString();
    m_rowIds.clear();
    QList<QList<PageTableCell>> rows;
    for (const ExpenseRowView& r : view.rows) {
        m_rowIds.append(r.id);
        // One cell for each column, in the order of the enum. Painted columns such as the title
        // and the category still carry their text here, and the action cell carries a tip when the
        // row can be reversed.
        rows.append({PageTableCell(), PageTableCell(r.title),
                     PageTableCell(r.amount, PageCellLook::number, expensesInk(r.amountTone)),
                     PageTableCell(r.category.value_or(QStringLiteral("—"))),
                     PageTableCell(r.creator),
                     PageTableCell(QString(), PageCellLook::plain, std::nullopt,
                                   r.reversible ? kReverseTip : QString())});
    }
    m_model->setRows(rows);
    const auto kept = m_rowIds.indexOf(currentId);
    // An entry that is no longer listed gives -1, and then no current row is set here. The same
    // goes for an empty id, when there was no current row before.
    if (!currentId.isEmpty() && kept >= 0)
        m_table->view()->setCurrentIndex(m_model->index(static_cast<int>(kept), 0));
    // Visibility follows the rows and not view.empty, so without rows or a notice the card has
    // nothing to show.
    m_table->setVisible(!view.rows.isEmpty());
}

// Makes Tab go through the hero's buttons, the error's close button if there is one, the search
// field, the chips and the table. Widgets are linked in neighbouring pairs from first to last, A
// to B and then B to C, since setTabOrder() moves the second widget behind the first.
void ExpensesPage::chainTabs() {
    QList<QWidget*> chain;
    for (auto* hero : findChildren<PageHero*>()) {
        for (PageButton* b : hero->buttons())
            chain.append(b);
    }
    if (auto* close = findChild<QWidget*>(QStringLiteral("expensesErrorClose")))
        chain.append(close);
    chain.append(m_search->edit());
    for (auto* chip : findChildren<PageChip*>(QStringLiteral("expensesChip")))
        chain.append(chip);
    chain.append(m_table->view());
    for (int i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain[i - 1], chain[i]);
}

void ExpensesPage::startRecord() {
    const auto context = m_holder->postingContext();
    // Checked at the tap, because the gate may have closed since the button got its action.
    if (!context)
        return;
    // The page may be gone when the dialog reports back; the pointer is null then and the draft is
    // dropped. The context is copied as well, so the draft is recorded with the one taken at
    // opening, not the one at closing.
    QPointer<ExpensesViewHolder> holder(m_holder);
    const PostingContext taken = *context;
    showExpenseDialog(this, m_container, m_holder->categories(),
                      [holder, taken](std::optional<ExpenseDraft> draft) {
                          if (holder && draft)
                              runUnawaited(holder->record(taken, *draft));
                      });
}

void ExpensesPage::startReverse(const QString& entryId) {
    const auto context = m_holder->postingContext();
    // The row in the view holds display strings, while the dialog needs the entry itself. It is
    // looked up by id and may no longer be there, in which case no dialog opens.
    const auto entry = m_holder->entry(entryId);
    if (!context || !entry)
        return;
    QPointer<ExpensesViewHolder> holder(m_holder);
    const PostingContext taken = *context;
    // The dialog's today comes from the same context that reverse() gets later, so its date note
    // and the reversal go by one business date. The callback copies entryId, because the parameter
    // refers to a string in m_shown that a later show() can replace.
    showReverseExpenseDialog(this, context->businessDate, *entry,
                             [holder, taken, entryId](std::optional<QString> reason) {
                                 if (holder && reason)
                                     runUnawaited(holder->reverse(taken, entryId, *reason));
                             });
}

}  // namespace velora
