/*
 * Draws the stocktake page from the view its holder publishes, and sends input back to that
 * holder. Each change signal leads to one show call, which compares the new view with the last one
 * shown and rebuilds or updates only the parts that differ. The stage area holds a loading pane,
 * the register of past counts or the counting table, and the footer dock or its bubble appears
 * only while counting. A switch between narrow and wide form replays the last view. Pointers into
 * the stage must be reset whenever it is cleared, since later steps use them to tell which parts
 * exist.
 */
#include "features/inventory/presentation/stocktake_page.h"

#include "domain/common/bidi_text.h"
#include "features/inventory/presentation/stocktake_dialogs.h"
#include "features/inventory/presentation/stocktake_parts.h"
#include "kit/controls/loading_pane.h"
#include "kit/input/commit_line_edit.h"
#include "kit/layout/flow_layout.h"
#include "kit/layout/layout_clearing.h"
#include "kit/layout/pos_layout.h"
#include "kit/layout/pos_layout_scope.h"
#include "kit/modal/modal_note.h"
#include "kit/nav/page_search_field.h"
#include "kit/page/page_body.h"
#include "kit/page/page_button.h"
#include "kit/page/page_card.h"
#include "kit/page/page_chip.h"
#include "kit/page/page_empty.h"
#include "kit/page/page_fab.h"
#include "kit/page/page_hero.h"
#include "kit/page/page_table_head.h"
#include "kit/page/stat_card.h"
#include "kit/page/stat_grid.h"
#include "kit/text/text_block.h"
#include "kit/theme/app_text.h"
#include "kit/theme/colour_roles.h"
#include "kit/theme/display_scale.h"

#include <QApplication>
#include <QBoxLayout>
#include <QEvent>
#include <QLineEdit>
#include <QShortcut>

#include <algorithm>
#include <climits>
#include <utility>

namespace velora {

namespace {

const QString kStocktakeStartTip = QStringLiteral("ابدأ جرداً (Ctrl+N)");

// Adds a named box to the body and returns its layout. Each part of the page can then be cleared
// and refilled without moving its neighbours.
QVBoxLayout* stocktakeSection(PageBody* body, const char* name) {
    auto* box = new QWidget;
    box->setObjectName(QString::fromLatin1(name));
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    body->addSection(box);
    return layout;
}

// Icons go by position, so they rely on the order of the figures in the view. An index outside the
// table is pulled to its nearest end: 5 gives the last icon, -1 the first.
PosIcon stocktakeFigureIcon(int index) {
    static const PosIcon icons[] = {PosIcon::box, PosIcon::check, PosIcon::alert, PosIcon::wallet};
    return icons[std::clamp(index, 0, 3)];
}

StatCardOptions stocktakeFigureOptions(const StocktakeFigure& f, int index) {
    StatCardOptions options;
    options.label = f.label;
    // The figures after the first are isolated as left to right, so that digits and signs keep
    // their order within the right to left text.
    options.value = index == 0 ? f.value : isolate(f.value, {.leftToRight = true});
    options.unit = f.unit;
    options.icon = stocktakeFigureIcon(index);
    options.tone = f.tone;
    return options;
}

// Narrows a 64-bit count for the chip. With a 32-bit int, 3,000,000,000 becomes 2,147,483,647
// instead of wrapping to a negative number.
int stocktakeChipCount(const StocktakeChip& chip) {
    return static_cast<int>(std::min<std::int64_t>(chip.count, INT_MAX));
}

PageTableColumns stocktakeColumns() {
    return {PageTableColumn(2, QString()),
            PageTableColumn(11, QStringLiteral("المادة والدفعة")),
            PageTableColumn(4, QStringLiteral("المتوقع")),
            PageTableColumn(5, QStringLiteral("المعدود")),
            PageTableColumn(4, QStringLiteral("الفرق")),
            PageTableColumn(5, QStringLiteral("الأثر (د.ع)")),
            PageTableColumn(3, QString())};
}

}  // namespace

// Builds the fixed frame once: four sections, the dock and the bubble. The closing show call fills
// them, so everything it touches must exist by then.
StocktakePage::StocktakePage(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), m_container(container) {
    setObjectName(QStringLiteral("stocktakePage"));
    m_holder = new StocktakeViewHolder(container, this);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    m_body = new PageBody;
    outer->addWidget(m_body, 1);
    m_hero = stocktakeSection(m_body, "stocktakeHeroBox");
    m_notice = stocktakeSection(m_body, "stocktakeNoticeBox");
    m_strip = stocktakeSection(m_body, "stocktakeStripBox");
    m_stage = stocktakeSection(m_body, "stocktakeStage");

    // The buttons only call the holder. What they change on screen comes back through its changed
    // signal.
    m_footer =
        new StocktakeFooter([this] { m_holder->keep(); }, [this] { m_holder->requestPost(); },
                            [this] { m_holder->minimise(); });
    // The dock wraps the footer and reports to the holder through this callback. The page hides
    // the dock when a state arrives that says it is closed.
    m_dock = new StocktakeDockMotion(m_footer, [this] { m_holder->dockClosed(); });
    auto* dockRow = new QHBoxLayout;
    dockRow->setContentsMargins(dpMargins(16, 0, 16, 10));
    dockRow->addWidget(m_dock);
    outer->addLayout(dockRow);
    m_dock->hide();
    // The bubble is a child of the page but sits in no layout, so it floats over the content and
    // placeBubble has to position it.
    m_bubble = new StocktakeBubble([this] { m_holder->openDock(); }, this);
    m_bubble->hide();

    auto* start = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_N), this);
    start->setContext(Qt::WindowShortcut);
    connect(start, &QShortcut::activated, this, [this] {
        // The shortcut stays registered in every stage, so the conditions are tested at each
        // press. During a count or while loading it does nothing.
        if (m_shown && m_shown->stage == StocktakeView::Stage::noCount && m_shown->startEnabled)
            openStart();
    });
    // Return and the keypad's Enter are different keys in Qt, so each needs its own shortcut.
    for (const auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* post = new QShortcut(QKeySequence(Qt::CTRL | key), this);
        post->setContext(Qt::WindowShortcut);
        connect(post, &QShortcut::activated, this, [this] {
            // The same test the stage and footer imply, plus m_postOpen: a press while the
            // confirmation is up must not ask for a second one.
            if (m_shown && m_shown->stage == StocktakeView::Stage::counting &&
                m_shown->footer.postEnabled && !m_postOpen)
                m_holder->requestPost();
        });
    }

    // The focus widget is looked up for the whole application, so focus is dropped even if it sits
    // outside this page.
    connect(m_holder, &StocktakeViewHolder::blurRequested, this, [] {
        if (QWidget* focused = QApplication::focusWidget())
            focused->clearFocus();
    });
    // Connected before the first draw. The state the holder already has sends no signal here, so
    // it is shown by hand.
    connect(m_holder, &StateHolderBase::changed, this, [this] { show(m_holder->state()); });
    show(m_holder->state());
}

// Resolved from the widget's current surroundings at each call. The answer can change on a resize
// or a new parent, so m_shownNarrow keeps the one last drawn.
bool StocktakePage::narrow() const {
    return PosLayout::resolve(this).isPhone();
}

// The layout scope is found through the page's surroundings, which may not be in place when the
// constructor runs. It is looked up again when the page is shown or given another parent.
bool StocktakePage::event(QEvent* event) {
    if (event->type() == QEvent::Show || event->type() == QEvent::ParentChange)
        findScope();
    return QWidget::event(event);
}

void StocktakePage::findScope() {
    PosLayoutScope* scope = PosLayoutScope::nearest(this);
    if (scope != m_scope) {
        // Drops the link to the former scope. Without this, a page that moved would go on
        // redrawing for changes in a scope it no longer belongs to.
        if (m_scope)
            disconnect(m_scope, nullptr, this, nullptr);
        m_scope = scope;
        if (scope) {
            connect(scope, &PosLayoutScope::changed, this, [this] {
                if (m_shown && m_shownNarrow != narrow())
                    show(*m_shown);
            });
        }
    }
    // A new scope may already give another form without sending a signal, so the form is compared
    // once here as well.
    if (m_shown && m_shownNarrow != narrow())
        show(*m_shown);
}

void StocktakePage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Only a change of form redraws the view. Other resizes leave the widgets to their layouts,
    // while the bubble below has to be moved each time.
    if (m_shown && m_shownNarrow != narrow())
        show(*m_shown);
    placeBubble();
}

// Centres the bubble near the bottom edge. On an 800 by 600 page with a 200 by 40 bubble and a
// scale of one, it lands at x 300 and y 600 - 24 - 40 = 536. Raising it keeps it above its
// siblings.
void StocktakePage::placeBubble() {
    m_bubble->move((width() - m_bubble->width()) / 2, height() - dpi(24) - m_bubble->height());
    m_bubble->raise();
}

void StocktakePage::show(const StocktakeView& view) {
    // Copied before m_shown is overwritten, because the steps below compare against it. When the
    // last view is replayed for a new form, both are equal and formChanged alone drives the
    // redraw.
    const std::optional<StocktakeView> before = m_shown;
    const bool isNarrow = narrow();
    const bool formChanged = m_shownNarrow != isNarrow;
    m_shown = view;
    m_shownNarrow = isNarrow;

    // The hero depends on just these fields, so a commit of a count leaves its button in place.
    if (!before || formChanged || before->stage != view.stage ||
        before->newCountShown != view.newCountShown || before->startEnabled != view.startEnabled)
        showHero(view);

    if (!before || before->stage != view.stage) {
        clearLayout(m_notice);
        if (view.stage == StocktakeView::Stage::counting) {
            auto* notice = new ModalNote(
                QStringLiteral("الجلسة تُنتهى بالترحيل — جرد بلا فروق يُرحّل ولا يحرّك شيئاً"),
                Tone::accent, PosIcon::alert);
            notice->setObjectName(QStringLiteral("stocktakeNotice"));
            auto* wrap = new QWidget;
            auto* column = new QVBoxLayout(wrap);
            column->setContentsMargins(0, 0, 0, dpi(12));
            column->addWidget(notice);
            m_notice->addWidget(wrap);
        }
    }

    // The strip is rebuilt only when the message itself changes, and an empty message leaves the
    // section cleared.
    if (!before || before->message != view.message) {
        clearLayout(m_strip);
        if (view.message) {
            auto* wrap = new QWidget;
            auto* column = new QVBoxLayout(wrap);
            column->setContentsMargins(0, 0, 0, dpi(12));
            column->addWidget(stocktakeStrip(*view.message, [this] { m_holder->hideMessage(); }));
            m_strip->addWidget(wrap);
        }
    }

    const bool stageChanged = !before || before->stage != view.stage;
    if (view.stage == StocktakeView::Stage::loading) {
        if (stageChanged) {
            clearLayout(m_stage);
            // These pointed into the stage just cleared. A null m_counting also makes the next
            // counting view build its parts again, even for the same count.
            m_counting = nullptr;
            m_register = nullptr;
            m_rows = nullptr;
            auto* loading = new LoadingPane;
            loading->setObjectName(QStringLiteral("stocktakeLoading"));
            m_stage->addWidget(loading);
        }
    } else if (view.stage == StocktakeView::Stage::noCount) {
        // On the first show stageChanged is already true, so the fields of before are not read
        // while it is empty.
        if (stageChanged || formChanged || before->past != view.past ||
            before->startEnabled != view.startEnabled)
            showRegister(view);
    } else {
        showCounting(view, before);
    }
    showDock(view);

    if (view.postConfirm && !m_postOpen) {
        // Set before the dialog opens, because further states may still carry postConfirm while it
        // is up. Each of those would otherwise open another dialog on top.
        m_postOpen = true;
        QPointer<StocktakePage> self(this);
        showStocktakePostDialog(this, *view.postConfirm, [self](std::optional<bool> confirmed) {
            if (!self)
                return;
            // Cleared before the answer is passed on, so a state published by answerPost is free
            // to open a new confirmation.
            self->m_postOpen = false;
            // A dismissed dialog gives no value and counts as false: only the confirm button can
            // lead to a post.
            self->m_holder->answerPost(confirmed.value_or(false));
        });
    }
    // Comes last, since it reads the buttons, rows and dock as the steps above left them.
    chainTabs();
}

// Rebuilds the heading from nothing. While a start isn't allowed the button is still listed, but
// without a tap handler.
void StocktakePage::showHero(const StocktakeView& view) {
    clearLayout(m_hero);
    QList<PageButtonOptions> actions;
    if (view.newCountShown) {
        PageButtonOptions start;
        start.label = QStringLiteral("جرد جديد");
        start.icon = PosIcon::plus;
        start.phone = PagePhoneButton::icon;
        if (view.startEnabled)
            start.onTap = [this] { openStart(); };
        actions.append(start);
    }
    auto* hero = new PageHero(QStringLiteral("الجرد"), PosIcon::list, actions);
    hero->setObjectName(QStringLiteral("stocktakeHero"));
    for (PageButton* b : hero->buttons()) {
        b->setObjectName(QStringLiteral("stocktakeNewCount"));
        b->setToolTip(kStocktakeStartTip);
    }
    m_hero->addWidget(hero);
}

// The one way to the start dialog, for both buttons and the shortcut. The checks are repeated here
// because a button may call it after the view has changed.
void StocktakePage::openStart() {
    if (!m_shown || !m_shown->startEnabled || m_startOpen)
        return;
    m_startOpen = true;
    QPointer<StocktakePage> self(this);
    showStocktakeStartDialog(this, m_shown->categories,
                             [self](std::optional<StocktakeStartChoice> choice) {
                                 if (!self)
                                     return;
                                 // Reset on every outcome, dismissal included, or the dialog could
                                 // not be opened again. It comes before start, which may publish a
                                 // new state.
                                 self->m_startOpen = false;
                                 if (choice)
                                     self->m_holder->start(*choice);
                             });
}

// Rebuilds the whole stage for the time when no count is open. The counting pointers and
// m_countingFor are cleared with it, so the next count starts with fresh parts.
void StocktakePage::showRegister(const StocktakeView& view) {
    clearLayout(m_stage);
    m_counting = nullptr;
    m_countingFor.clear();
    m_rows = nullptr;
    m_search = nullptr;
    m_register = new QWidget;
    m_register->setObjectName(QStringLiteral("stocktakeRegister"));
    auto* column = new QVBoxLayout(m_register);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(dpi(16));

    auto* startCard = new PageCard;
    startCard->setObjectName(QStringLiteral("stocktakeStartCard"));
    PageButtonOptions start;
    start.label = QStringLiteral("ابدأ جرداً");
    start.icon = PosIcon::plus;
    if (view.startEnabled)
        start.onTap = [this] { openStart(); };
    auto* empty = new PageEmpty(
        PosIcon::box, QStringLiteral("لا جلسة جرد مفتوحة"),
        QStringLiteral("ابدأ جرداً لكل المخزن أو لتصنيف واحد. تبقى الجلسة مفتوحة حتى ترحّلها، "
                       "فيمكنك العدّ على دفعات."),
        start);
    // The empty panel makes its button itself, so the button has to be searched for to get its
    // name and tip.
    for (PageButton* b : empty->findChildren<PageButton*>()) {
        b->setObjectName(QStringLiteral("stocktakeStart"));
        b->setToolTip(kStocktakeStartTip);
    }
    startCard->addChild(empty);
    column->addWidget(startCard);

    PageCardOptions pastOptions;
    pastOptions.title = QStringLiteral("عمليات جرد سابقة");
    pastOptions.icon = PosIcon::clock;
    auto* pastCard = new PageCard(pastOptions);
    pastCard->setObjectName(QStringLiteral("stocktakePast"));
    if (view.past.isEmpty()) {
        auto* none = new PageEmpty(PosIcon::clock, QStringLiteral("لا جرد سابق"),
                                   QStringLiteral("أول جرد يضبط الرصيد على ما هو موجود فعلاً على "
                                                  "الرف"));
        none->setObjectName(QStringLiteral("stocktakePastEmpty"));
        pastCard->addChild(none);
    } else {
        auto* list = new QWidget;
        auto* rows = new QVBoxLayout(list);
        rows->setContentsMargins(0, 0, 0, dpi(6));
        rows->setSpacing(0);
        const bool isNarrow = narrow();
        // The column head belongs to the wide form only; the rows are told the form as well, so
        // the two must agree.
        if (!isNarrow)
            rows->addWidget(stocktakePastHead());
        for (int i = 0; i < view.past.size(); ++i)
            rows->addWidget(stocktakePastRow(view.past[i], i == 0, isNarrow));
        pastCard->addChild(list);
    }
    column->addWidget(pastCard);
    column->addStretch(1);
    m_stage->addWidget(m_register);
}

// Works in two steps: make the counting parts if this count has none, then bring each part up to
// date. Parts are kept for as long as the count id stays the same, which leaves the search box and
// rows standing across commits.
void StocktakePage::showCounting(const StocktakeView& view,
                                 const std::optional<StocktakeView>& shownBefore) {
    // What the counting parts show now: nothing when they are made afresh.
    const std::optional<StocktakeView> before =
        m_counting && m_countingFor == view.countId && shownBefore &&
                shownBefore->stage == StocktakeView::Stage::counting
            ? shownBefore
            : std::nullopt;
    if (!m_counting || m_countingFor != view.countId) {
        clearLayout(m_stage);
        m_register = nullptr;
        m_countingFor = view.countId;
        m_counting = new QWidget;
        m_counting->setObjectName(QStringLiteral("stocktakeCounting"));
        auto* column = new QVBoxLayout(m_counting);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(dpi(12));
        m_figures = new QVBoxLayout;
        m_figures->setContentsMargins(0, 0, 0, 0);
        column->addLayout(m_figures);

        auto* filters = new QWidget;
        auto* filterRow = new QBoxLayout(QBoxLayout::LeftToRight, filters);
        m_filterRow = filterRow;
        filterRow->setContentsMargins(0, 0, 0, 0);
        filterRow->setSpacing(dpi(12));
        // Typing goes to the holder, and the filtered rows come back with the next view.
        m_search = new PageSearchField([this](const QString& text) { m_holder->setSearch(text); });
        m_search->setObjectName(QStringLiteral("stocktakeSearch"));
        m_search->edit()->setPlaceholderText(
            QStringLiteral("ابحث بالاسم أو رقم الدفعة أو الباركود"));
        filterRow->addWidget(m_search);
        auto* chipBox = new QWidget;
        m_chips = new QVBoxLayout(chipBox);
        m_chips->setContentsMargins(0, 0, 0, 0);
        filterRow->addWidget(chipBox, 1);
        column->addWidget(filters);

        m_tableCard = new PageCard;
        m_tableCard->setObjectName(QStringLiteral("stocktakeTable"));
        auto* tableBody = new QWidget;
        auto* tableColumn = new QVBoxLayout(tableBody);
        tableColumn->setContentsMargins(0, 0, 0, 0);
        tableColumn->setSpacing(0);
        m_tableHead = new PageTableHead(stocktakeColumns());
        m_tableHead->setObjectName(QStringLiteral("stocktakeTableHead"));
        tableColumn->addWidget(m_tableHead);
        // Both callbacks identify a line by its batch id rather than its position, so they stay
        // right when a filter changes the list.
        m_rows =
            new StocktakeRowList([this](const QString& batchId,
                                        std::int64_t pieces) { m_holder->count(batchId, pieces); },
                                 [this](const QString& batchId) { m_holder->clearCount(batchId); });
        // Rows taken up as the page scrolls join the focus order.
        m_rows->setOnPlaced([this] { chainTabs(); });
        tableColumn->addWidget(m_rows);
        m_empty = new QVBoxLayout;
        m_empty->setContentsMargins(0, 0, 0, 0);
        tableColumn->addLayout(m_empty);
        static_cast<PageCard*>(m_tableCard)->addChild(tableBody);
        column->addWidget(m_tableCard);
        // Room for the footer's top button over the last row.
        column->addSpacing(dpi(8));
        m_stage->addWidget(m_counting);
    }
    const bool isNarrow = narrow();
    // On a phone the chips go under the search.
    m_filterRow->setDirection(isNarrow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);

    // New figures in the same cards (a commit): filled in place.
    const bool figuresInPlace = before && m_figureGrid &&
                                m_figureGrid->cards().size() == view.figures.size() &&
                                before->figures.size() == view.figures.size();
    if (before && before->figures != view.figures && figuresInPlace) {
        for (int i = 0; i < view.figures.size(); ++i)
            m_figureGrid->cards()[i]->setOptions(stocktakeFigureOptions(view.figures[i], i));
    } else if (!before || before->figures != view.figures) {
        clearLayout(m_figures);
        QList<StatCard*> cards;
        for (int i = 0; i < view.figures.size(); ++i) {
            auto* card = new StatCard(stocktakeFigureOptions(view.figures[i], i));
            card->setObjectName(QStringLiteral("stocktakeFigure%1").arg(i));
            cards.append(card);
        }
        auto* grid = new StatGrid(cards);
        grid->setObjectName(QStringLiteral("stocktakeFigures"));
        m_figures->addWidget(grid);
        m_figureGrid = grid;
    }

    // Written only when the text differs. Setting the same text would move the cursor to the end
    // while the user is typing in the middle.
    if (m_search->edit()->text() != view.search)
        m_search->edit()->setText(view.search);

    // Other counts on the same chips, the same one selected: in place.
    const auto sameChips = [&] {
        if (!before || m_chipWidgets.size() != view.chips.size() ||
            before->chips.size() != view.chips.size())
            return false;
        for (int i = 0; i < view.chips.size(); ++i) {
            const StocktakeChip& a = before->chips[i];
            const StocktakeChip& b = view.chips[i];
            if (!m_chipWidgets[i] || a.filter != b.filter || a.label != b.label ||
                a.selected != b.selected)
                return false;
        }
        return true;
    };
    if (before && before->chips != view.chips && sameChips()) {
        for (int i = 0; i < view.chips.size(); ++i)
            m_chipWidgets[i]->setCount(stocktakeChipCount(view.chips[i]));
    } else if (!before || before->chips != view.chips) {
        clearLayout(m_chips);
        m_chipWidgets.clear();
        auto* wrap = new QWidget;
        auto* flow = new FlowLayout(wrap, 8, 8);
        static const char* const names[] = {"stocktakeChipAll", "stocktakeChipPending",
                                            "stocktakeChipDone", "stocktakeChipVarying"};
        for (const StocktakeChip& c : view.chips) {
            PageChipOptions options;
            options.label = c.label;
            options.selected = c.selected;
            options.count = stocktakeChipCount(c);
            // Copied for the handler, because c is a reference that ends with its loop pass.
            const StocktakeFilter filter = c.filter;
            options.onTap = [this, filter] { m_holder->setFilter(filter); };
            auto* chip = new PageChip(options);
            // The filter's numeric value is the index into the four names, so the order of the
            // enum and the order of this table have to stay in step.
            chip->setObjectName(QString::fromLatin1(names[static_cast<int>(c.filter)]));
            flow->addWidget(chip);
            m_chipWidgets.append(chip);
        }
        m_chips->addWidget(wrap);
    }

    // Hidden in the narrow form and also when no rows are listed, so the empty panel doesn't stand
    // under bare column titles.
    m_tableHead->setVisible(!isNarrow && !view.rows.isEmpty());
    if (!before || before->empty != view.empty) {
        clearLayout(m_empty);
        if (view.empty) {
            auto* empty = new PageEmpty(PosIcon::box, view.empty->title, view.empty->message);
            empty->setObjectName(QStringLiteral("stocktakeEmpty"));
            m_empty->addWidget(empty);
        }
    }
    showRows(view);
}

void StocktakePage::showRows(const StocktakeView& view) {
    // One refresh shows only the rows in view: a commit lays out its row.
    m_rows->show(view.rows, narrow(), view.focus);
}

// Brings the dock and bubble to the state the view asks for. Motions start only on a real change,
// because this runs at each refresh.
void StocktakePage::showDock(const StocktakeView& view) {
    const bool counting = view.stage == StocktakeView::Stage::counting;
    // Read from the widgets, since m_shown already holds the new view at this point. A dock that
    // isn't visible counts as closed, whatever the last view said.
    const StocktakeDock before =
        m_shown && m_dock->isVisible()
            ? (m_dock->isClosing() ? StocktakeDock::closing : StocktakeDock::open)
            : StocktakeDock::closed;
    if (!counting) {
        m_dock->hide();
        // Ends with the dock at rest as well as hidden, so a motion from this count isn't carried
        // into the next one.
        m_dock->stand();
        m_bubble->hide();
        return;
    }
    // The footer is filled before the dock is refitted, so that the fit is made for the new
    // contents.
    m_footer->show(view.footer, narrow());
    m_dock->refit();
    m_bubble->show(view.bubble);
    switch (view.dock) {
        case StocktakeDock::open:
            // A dock already open and not closing is left alone; otherwise each commit would
            // restart its motion.
            if (!m_dock->isVisible() || m_dock->isClosing()) {
                m_dock->setVisible(true);
                // Growing in is for a dock that was fully closed. One caught while closing is put
                // straight back to its standing state.
                if (view.dockGrowsIn && before == StocktakeDock::closed)
                    m_dock->growIn();
                else
                    m_dock->stand();
            }
            m_bubble->hide();
            break;
        case StocktakeDock::closing:
            m_dock->setVisible(true);
            m_dock->close();
            m_bubble->hide();
            break;
        case StocktakeDock::closed:
            m_dock->hide();
            // The pop plays once, when the bubble first appears. It is placed beforehand so that
            // it doesn't show up at an old position.
            if (!m_bubble->isVisible()) {
                placeBubble();
                m_bubble->setVisible(true);
                m_bubble->popIn();
            }
            break;
    }
}

// Called after each show and also when the row list places rows during a scroll, as both can
// change which widgets there are to walk.
void StocktakePage::chainTabs() {
    // The head, the search, the chips, the count boxes in list order, then
    // the footer: Tab and Shift+Tab walk the boxes as they are listed.
    // (Read from the parts as placed: a search of the whole page would walk
    // every row's widgets at each refresh.)
    QList<QWidget*> chain;
    for (int i = 0; i < m_hero->count(); ++i) {
        if (auto* hero = qobject_cast<PageHero*>(m_hero->itemAt(i)->widget())) {
            for (PageButton* b : hero->buttons())
                chain.append(b);
        }
    }
    if (m_register) {
        for (PageButton* b : m_register->findChildren<PageButton*>())
            chain.append(b);
    }
    // m_counting is the test that matters here: the loading stage resets it but leaves m_search as
    // it was.
    if (m_counting && m_search) {
        chain.append(m_search->edit());
        for (const QPointer<PageChip>& chip : std::as_const(m_chipWidgets)) {
            if (chip)
                chain.append(chip);
        }
        // Only rows that have widgets at the moment are listed. Those further down join when they
        // are placed.
        for (StocktakeLineRow* row : m_rows->placedRows())
            chain.append(row->box()->edit());
        if (m_dock->isVisible()) {
            chain.append(m_footer->keepButton());
            chain.append(m_footer->postButton());
        }
    }
    // Setting the order walks the focus chain; a refresh that kept every
    // row where it was leaves it as it is.
    QList<QPointer<QWidget>> guarded(chain.begin(), chain.end());
    if (guarded == m_tabChain)
        return;
    m_tabChain = std::move(guarded);
    // Links neighbours in pairs, so four widgets take three calls, and a chain of one or none
    // takes no call at all.
    for (int i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain[i - 1], chain[i]);
}

}  // namespace velora
