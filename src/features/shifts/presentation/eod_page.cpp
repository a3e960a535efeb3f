/*
 * Draws the end-of-day page from the view that EodPageHolder publishes and sends every tap and
 * keystroke back to that holder. A change in the holder books one deferred render, which picks a
 * screen by the view's mode: a past report, a closed day, a spinner, a failure text or the
 * three-step body. The first four are kept while their content key stays the same; the body's
 * section is built anew on each render, with its text fields carried over so that typed text and
 * focus survive. Each step's panel reads the view alone, and sealing goes through press(), which
 * tests the state again before it acts.
 */
#include "features/shifts/presentation/eod_page.h"

#include "core/providers/provider_container.h"
#include "core/utils/async.h"
#include "features/navigation/presentation/screen_registry.h"
#include "features/shifts/presentation/closed_day_parts.h"
#include "features/shifts/presentation/closed_days_modal.h"
#include "features/shifts/presentation/day_summary_screen.h"
#include "features/shifts/presentation/shift_parts.h"
#include "kit/controls/pos_spinner.h"
#include "kit/icon/ic.h"
#include "kit/layout/pos_layout.h"
#include "kit/modal/modal_field.h"
#include "kit/modal/modal_text_field.h"
#include "kit/modal/pos_modal_button.h"
#include "kit/page/framed_box.h"
#include "kit/page/page_body.h"
#include "kit/page/page_button.h"
#include "kit/page/page_card.h"
#include "kit/page/page_chip.h"
#include "kit/page/page_fab.h"
#include "kit/page/page_figure.h"
#include "kit/page/page_hero.h"
#include "kit/page/page_pill.h"
#include "kit/text/text_block.h"
#include "kit/theme/app_text.h"
#include "kit/theme/colour_roles.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace velora {

namespace {

// Tone::plain leaves the switch and takes the ordinary ink from the last line. With no default
// label, a compiler that checks enum switches can point here when a tone is added.
QColor eodPageInk(Tone tone) {
    switch (tone) {
        case Tone::danger:
            return Roles::danger.base;
        case Tone::ok:
            return T::greenDark;
        case Tone::warn:
            return Roles::warn.strong;
        case Tone::accent:
            return Roles::accent.base;
        case Tone::muted:
            return T::muted;
        case Tone::plain:
            break;
    }
    return T::ink;
}

// An empty name leaves the block without an object name. Names matter beyond styling here:
// renderBody() finds the focused part again by names that start with "eod".
TextBlock* eodPageText(const QString& text, const TextStyle& style, const QString& name = {}) {
    auto* block = new TextBlock(text, style);
    if (!name.isEmpty())
        block->setObjectName(name);
    return block;
}

// Gives one margin to all four sides. Callers that want uneven sides call setContentsMargins() on
// the returned column afterwards, which replaces the margin set here.
QVBoxLayout* eodPageColumn(QWidget* owner, int spacing = 10, int margin = 0) {
    auto* column = new QVBoxLayout(owner);
    column->setContentsMargins(margin, margin, margin, margin);
    column->setSpacing(spacing);
    return column;
}

// A label at the start and a figure at the end.
QWidget* eodPageFigureRow(const EodFigure& f, const QString& name, bool ruled) {
    // The fill and the border share one colour, so the row shows no outline. A strong row stands
    // out by its soft fill, taller padding, heavier weight and a 16 px figure in place of 13.5.
    auto* row = new FramedBox(f.strong ? T::soft : T::white, f.strong ? T::soft : T::white, 6);
    row->setObjectName(name);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(10, f.strong ? 9 : 6, 10, f.strong ? 9 : 6);
    auto* label = eodPageText(
        f.label,
        AppText::sans(13).withWeight(f.strong ? 800 : 500).withColor(f.strong ? T::ink : T::ink2));
    label->setSingleLine(true);
    auto* amount = eodPageText(f.amount,
                               AppText::mono(f.strong ? 16 : 13.5)
                                   .withWeight(f.strong ? 800 : 700)
                                   .withColor(eodPageInk(f.tone)),
                               name + QStringLiteral("Amount"));
    // Keeps signs, separators and digits in left-to-right order inside a page whose text is
    // Arabic.
    amount->setLtr(true);
    line->addWidget(label, 1);
    line->addWidget(amount);
    // Without a rule the row itself is returned. With one, it is wrapped in a box that has a 1 px
    // line above it; the box takes the name with "Box" added, so `name` still finds the row and
    // name + "Amount" the figure in both cases.
    if (!ruled)
        return row;
    auto* box = new QWidget;
    box->setObjectName(name + QStringLiteral("Box"));
    auto* column = eodPageColumn(box, 0);
    auto* rule = new FramedBox(T::line, T::line, 0);
    rule->setFixedHeight(1);
    column->addWidget(rule);
    column->addWidget(row);
    return box;
}

QWidget* eodPageMuted(const QString& text) {
    auto* block = eodPageText(text, AppText::sans(12).withWeight(600).withColor(T::muted));
    block->setSingleLine(true);
    return block;
}

// The tiles flow 11 px apart; how many stand in a row follows the width.
class EodPageTiles : public QWidget {
public:
    // Builds the tiles once; after this only their grid cells change. The grid is filled by
    // arrange(), so a tile has no cell until the call at the end.
    explicit EodPageTiles(const QList<EodTile>& tiles) {
        setObjectName(QStringLiteral("eodTiles"));
        m_grid = new QGridLayout(this);
        m_grid->setContentsMargins(0, 0, 0, 0);
        m_grid->setSpacing(11);
        for (int i = 0; i < tiles.size(); ++i) {
            auto* tile = new FramedBox(T::page, T::line, 10);
            tile->setObjectName(QStringLiteral("eodTile%1").arg(i));
            auto* column = eodPageColumn(tile, 4, 10);
            auto* figure = eodPageText(tiles[i].figure,
                                       AppText::mono(20).withWeight(800).withColor(
                                           tiles[i].danger ? Roles::danger.base : T::ink),
                                       QStringLiteral("eodTileFigure%1").arg(i));
            figure->setLtr(true);
            figure->setSingleLine(true);
            // The kit's captioned figure: the caption and the figure on the
            // tile's start edge, one over the other.
            auto* pair = new PageFigure(tiles[i].caption, figure);
            pair->label()->setStyle(AppText::sans(12).withWeight(600).withColor(T::muted));
            // Holds the pair to the height of its own hint, so that spare height in a stretched
            // tile does not pull the caption and the figure apart.
            pair->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
            column->addWidget(pair);
            m_tiles.append(tile);
        }
        // A first arrangement before any width is known; the first resize event corrects it.
        arrange(4);
    }
    int perRow() const { return m_perRow; }

protected:
    // Runs on each resize, yet the grid is touched only when the count per row changes. That early
    // return in arrange() also keeps a re-laid grid from setting off another round of moves.
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        arrange(eod_page_view::tilesPerRow(width()));
    }

private:
    // Places tile i at row i / perRow, column i % perRow. Tile 5 stands at row 1, column 1 with
    // four in a row, and at row 2, column 1 with two. perRow divides, so it must be at least 1,
    // and the stretch loop below covers four columns at most.
    void arrange(int perRow) {
        if (perRow == m_perRow)
            return;
        m_perRow = perRow;
        // All tiles leave the grid before any is put back, so that no tile is still held in its
        // former cell.
        for (QWidget* tile : m_tiles)
            m_grid->removeWidget(tile);
        for (int i = 0; i < m_tiles.size(); ++i)
            m_grid->addWidget(m_tiles[i], i / perRow, i % perRow);
        // Columns in use share the width equally. Those past perRow go back to stretch 0,
        // otherwise a column left over from a wider arrangement would keep claiming empty space.
        for (int c = 0; c < 4; ++c)
            m_grid->setColumnStretch(c, c < perRow ? 1 : 0);
    }

    QGridLayout* m_grid;
    QList<QWidget*> m_tiles;
    // Zero matches no real arrangement, so the constructor's arrange(4) is not skipped as
    // unchanged.
    int m_perRow = 0;
};

// Rows are ruled from the second on (i > 0), which puts a line between neighbours and none under
// the card's title.
QWidget* eodPageFinancials(const EodPageView& v) {
    PageCardOptions o;
    o.title = QStringLiteral("الأرقام المالية");
    o.icon = PosIcon::percent;
    o.trailing = eodPageMuted(QStringLiteral("د.ع"));
    auto* card = new PageCard(o);
    card->setObjectName(QStringLiteral("eodFinancials"));
    auto* body = new QWidget;
    auto* column = eodPageColumn(body, 0);
    column->setContentsMargins(8, 0, 8, 10);
    for (int i = 0; i < v.financials.size(); ++i)
        column->addWidget(
            eodPageFigureRow(v.financials[i], QStringLiteral("eodFinancial%1").arg(i), i > 0));
    card->addChild(body);
    return card;
}

// Wraps the tile grid in a card. The grid sizes itself by its own width, so the same card serves
// the wide split and the narrow stack.
QWidget* eodPageMovement(const EodPageView& v) {
    PageCardOptions o;
    o.title = QStringLiteral("حركة اليوم");
    o.icon = PosIcon::receipt;
    o.trailing = eodPageMuted(v.movementTrailing);
    auto* card = new PageCard(o);
    card->setObjectName(QStringLiteral("eodMovement"));
    auto* body = new QWidget;
    auto* column = eodPageColumn(body, 0);
    column->setContentsMargins(14, 0, 14, 14);
    column->addWidget(new EodPageTiles(v.tiles));
    card->addChild(body);
    return card;
}

// The rows inform and do not block: a check in order gets a green tick, any other an alert icon,
// and step1() gives its next button a handler whichever they show.
QWidget* eodPageChecklist(const EodPageView& v) {
    PageCardOptions o;
    o.title = QStringLiteral("قبل المتابعة");
    o.icon = PosIcon::alert;
    auto* card = new PageCard(o);
    card->setObjectName(QStringLiteral("eodChecklist"));
    auto* body = new QWidget;
    auto* column = eodPageColumn(body, 8);
    column->setContentsMargins(14, 0, 14, 14);
    column->addWidget(eodPageText(
        QStringLiteral("تأكد أن كل فواتير اليوم أُدخلت، وأن المرتجعات سُجّلت. بعد ختم اليوم لن "
                       "تستطيع إضافة أو تعديل أي فاتورة تخصه."),
        AppText::sans(12.5).withColor(T::ink2).withLineHeight(1.6)));
    for (int i = 0; i < v.checklist.size(); ++i) {
        const EodCheck& check = v.checklist[i];
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("eodCheck%1").arg(i));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        line->addWidget(new Ic(check.inOrder ? PosIcon::check : PosIcon::alert, 16,
                               check.inOrder ? T::greenDark : Roles::warn.base));
        auto* label = eodPageText(check.label, AppText::sans(13).withColor(T::ink2));
        label->setSingleLine(true);
        line->addWidget(label, 1);
        auto* value = eodPageText(check.value, AppText::sans(13).withWeight(800).withColor(T::ink),
                                  QStringLiteral("eodCheckValue%1").arg(i));
        value->setSingleLine(true);
        line->addWidget(value);
        column->addWidget(row);
    }
    card->addChild(body);
    return card;
}

// Shared by step1() and step3(), both of which call it only when otherDrawers is not empty, since
// the heading and the advice are drawn without a test. Only one step's panel is built per render,
// so the fixed object names do not meet within a section.
QWidget* eodPageDrawersNotice(const EodPageView& v) {
    auto* box = new FramedBox(Roles::warn.soft, Roles::warn.base, 10);
    box->setObjectName(QStringLiteral("eodOpenDrawers"));
    auto* column = eodPageColumn(box, 8, 12);
    auto* head = new QHBoxLayout;
    head->setSpacing(8);
    head->addWidget(new Ic(PosIcon::alert, 18, Roles::warn.strong));
    head->addWidget(eodPageText(v.drawersHeading,
                                AppText::sans(13.5).withWeight(800).withColor(Roles::warn.strong)),
                    1);
    column->addLayout(head);
    for (const EodOpenDrawer& drawer : v.otherDrawers) {
        auto* line = new QHBoxLayout;
        line->setSpacing(8);
        line->addWidget(
            eodPageText(drawer.terminalCode, AppText::mono(13).withWeight(800).withColor(T::ink)));
        line->addWidget(eodPageText(drawer.shiftNo, AppText::mono(12.5).withColor(T::muted)));
        line->addStretch(1);
        line->addWidget(eodPageText(drawer.openedBy, AppText::sans(12.5).withColor(T::ink2)));
        column->addLayout(line);
        // The last-heard line is optional per drawer and takes a line of its own under that
        // drawer, so a long text does not squeeze the codes above.
        if (drawer.lastHeard)
            column->addWidget(
                eodPageText(*drawer.lastHeard, AppText::sans(12).withColor(T::muted)));
    }
    column->addWidget(eodPageText(v.drawersAdvice,
                                  AppText::sans(12.5).withColor(T::ink2).withLineHeight(1.6),
                                  QStringLiteral("eodOpenDrawersAdvice")));
    return box;
}

// Returns the card and hands its inner column out through `column`, which must point to a real
// variable. The caller fills that column after the call; the layout belongs to the card's body
// widget, so the caller must not delete it.
PageCard* eodPagePanel(const QString& title, PosIcon icon, const QString& name,
                       QVBoxLayout** column) {
    PageCardOptions o;
    o.title = title;
    o.icon = icon;
    auto* card = new PageCard(o);
    card->setObjectName(name);
    auto* body = new QWidget;
    *column = eodPageColumn(body, 12);
    (*column)->setContentsMargins(14, 0, 14, 14);
    card->addChild(body);
    return card;
}

// A button that is a plain QWidget in a row, stretched or not.
QWidget* eodPageFooter(QList<QWidget*> buttons) {
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(10);
    // An equal stretch for each button lets the back and next buttons share the row evenly.
    for (QWidget* b : buttons)
        line->addWidget(b, 1);
    return row;
}

}  // namespace

EodPage::EodPage(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), m_container(container), m_holder(new EodPageHolder(container, this)) {
    setObjectName(QStringLiteral("eodPage"));
    m_layout = eodPageColumn(this, 0);
    // Made later, in step2(), because its hint comes from the view. Until then it is null, which
    // is why renderBody() tests each kept field before moving it.
    m_counted = nullptr;
    m_carry = shift_parts::moneyField(QStringLiteral("eodCarry"));
    ModalTextFieldOptions reason;
    reason.hint = QStringLiteral("مثلاً: صرف فكة ناقصة");
    m_reason = new ModalTextField(reason);
    m_reason->setObjectName(QStringLiteral("eodReason"));
    ModalTextFieldOptions force;
    force.hint = QStringLiteral("سبب الإغلاق القسري (مطلوب)");
    // Enter in this field seals without going through the close button, so press() has to make the
    // button's checks itself.
    force.onSubmitted = [this](const QString&) { press(); };
    m_forceReason = new ModalTextField(force);
    m_forceReason->setObjectName(QStringLiteral("eodForceReason"));
    // The fields wait as hidden children of the page until a step places them. Left without a
    // parent they would be separate windows once shown.
    for (ModalTextField* field : {m_carry, m_reason, m_forceReason}) {
        field->setParent(this);
        field->hide();
    }
    // Text flows one way, from the edit to the holder. The page does not write the state back into
    // a field, so a render cannot disturb the cursor position or loop back through textChanged.
    connect(m_carry->edit(), &QLineEdit::textChanged, this,
            [this](const QString& t) { m_holder->setCarry(t); });
    connect(m_reason->edit(), &QLineEdit::textChanged, this,
            [this](const QString& t) { m_holder->setReason(t); });
    connect(m_forceReason->edit(), &QLineEdit::textChanged, this,
            [this](const QString& t) { m_holder->setForceReason(t); });
    // A change is scheduled and not rendered on the spot: it may come from a key or tap inside the
    // very section that a render would replace.
    connect(m_holder, &StateHolderBase::changed, this, [this] { schedule(); });
    // The first render is direct, so the page already has content when the constructor returns.
    render();
}

// Within one layout form the Qt layouts adapt by themselves. Only a switch between the desktop and
// the narrow form needs a rebuild, because renderBody() builds different widgets for each. In the
// modes with a content key, a render booked here finds the key unchanged and leaves the content
// alone.
void EodPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (PosLayout::resolve(this).isDesktop() != m_wide)
        schedule();
}

// Joins all changes of one event-loop turn into a single render: the first one books the timer,
// and the rest return at the flag until it fires.
void EodPage::schedule() {
    if (m_scheduled)
        return;
    m_scheduled = true;
    QPointer<EodPage> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self) {
            // Cleared before the render, so that a change raised while rendering books another one
            // and is not lost.
            self->m_scheduled = false;
            self->render();
        }
    });
}

// Swaps the whole content of the page and records the key that render() compares next time. The
// layout makes the page the new content's parent, so callers pass a fresh widget and do not delete
// it.
void EodPage::place(QWidget* content, const QString& key) {
    if (m_content) {
        m_layout->removeWidget(m_content);
        // deleteLater() acts only once control is back in the event loop, so the old content is
        // hidden now to keep both from showing together.
        m_content->hide();
        m_content->deleteLater();
    }
    // Both pointed into the old content. Clearing them here means that a caller sets m_body after
    // place(), not before it.
    m_body = nullptr;
    m_section = nullptr;
    m_content = content;
    m_contentKey = key;
    m_layout->addWidget(content);
    content->show();
}

// Each mode maps to a content key, and a matching key means the right widget is already up. Only
// the body is redrawn without such a test, since its figures, notes and buttons change with the
// state.
void EodPage::render() {
    using Mode = EodPageView::Mode;
    const EodPageView& v = m_holder->state();
    switch (v.mode) {
        // The date is part of the key, so choosing another past day replaces the panel, while
        // unrelated changes leave the open one as it is.
        case Mode::pastReport: {
            const QString key = QStringLiteral("past:") + v.pastDate;
            if (key != m_contentKey)
                place(new PastReportPanel(m_container, v.pastDate), key);
            return;
        }
        // Requires closedReport to be set in this mode. The key joins the business date and the
        // closing time to the millisecond, so a report for the same date with another closing time
        // gets a new panel.
        case Mode::closed: {
            const QString key = QStringLiteral("closed:") + v.closedReport->businessDate +
                                v.closedReport->closedAt.toString(Qt::ISODateWithMs);
            if (key != m_contentKey) {
                auto* body = new PageBody;
                body->addSection(new ClosedDayPanel(m_container, *v.closedReport, false));
                place(body, key);
            }
            return;
        }
        // The key test lets one spinner keep turning through repeated changes, where a rebuild
        // would restart it each time.
        case Mode::loading:
            if (m_contentKey != QLatin1String("loading")) {
                auto* box = new QWidget;
                auto* column = eodPageColumn(box);
                column->addWidget(new PosSpinner(Roles::accent.base), 0, Qt::AlignCenter);
                place(box, QStringLiteral("loading"));
            }
            return;
        case Mode::failed:
            if (m_contentKey != QLatin1String("failed")) {
                auto* box = new QWidget;
                auto* column = eodPageColumn(box);
                auto* text =
                    eodPageText(QStringLiteral("تعذّر حساب التقرير"),
                                AppText::sans(15).withWeight(700).withColor(Roles::warn.strong),
                                QStringLiteral("eodReportFailed"));
                text->setAlign(TextBlock::Align::center);
                column->addWidget(text, 0, Qt::AlignCenter);
                place(box, QStringLiteral("failed"));
            }
            return;
        // Both modes share the "body" key and the hero; renderBody() leaves out the pill, the step
        // bar and the cards when there is no report.
        case Mode::noReport:
        case Mode::body:
            renderBody(v);
            return;
    }
}

// Replaces the section inside a lasting PageBody. The order matters: note the focus, move the kept
// fields out, drop the old section, build the new one, then give the focus back.
void EodPage::renderBody(const EodPageView& v) {
    // The focused part by name, to give the focus back after the rebuild.
    QString focused;
    // Climbs from the focused widget to its nearest ancestor with an "eod" name, because the focus
    // may sit on an unnamed inner part. The climb stops at the page, whose own name also starts
    // with "eod". Focus elsewhere in the program ends at null and leaves the name empty. This has
    // to come before the fields are hidden, as hiding a focused widget takes its focus away.
    for (QWidget* w = QApplication::focusWidget(); w && w != this; w = w->parentWidget()) {
        if (w->objectName().startsWith(QLatin1String("eod"))) {
            focused = w->objectName();
            break;
        }
    }
    if (m_contentKey != QLatin1String("body")) {
        m_body = nullptr;
        auto* body = new PageBody;
        place(body, QStringLiteral("body"));
        // Set only after place(), which clears m_body.
        m_body = body;
    }
    // The kept fields leave the old section before it goes.
    for (ModalTextField* field : {m_counted, m_carry, m_reason, m_forceReason}) {
        if (field) {
            // Moving a field back under the page takes it out of the section, so deleting the
            // section does not delete the field and its typed text.
            field->hide();
            field->setParent(this);
        }
    }
    // The old section is hidden at once because its deletion waits for the event loop; without
    // that it would share the page with the new one for a moment.
    if (m_section) {
        m_section->hide();
        m_section->deleteLater();
    }
    m_section = new QWidget;
    m_section->setObjectName(QStringLiteral("eodSection"));
    auto* column = eodPageColumn(m_section, 14);

    const PosLayout layout = PosLayout::resolve(this);
    // Remembers the form this section was built for; resizeEvent() compares against it.
    m_wide = layout.isDesktop();

    // The hero.
    QList<PageButtonOptions> actions;
    if (v.summaryDate) {
        PageButtonOptions summary;
        summary.label = QStringLiteral("ملخص اليوم");
        summary.icon = PosIcon::receipt;
        // Copied because `v` refers to the holder's state, which may have changed by the time the
        // button is tapped.
        const QString date = *v.summaryDate;
        summary.onTap = [this, date] { showDaySummary(this, m_container, date); };
        actions.append(summary);
    }
    PageButtonOptions past;
    past.label = QStringLiteral("تقارير سابقة");
    past.icon = PosIcon::calendar;
    past.kind = Tone::plain;
    past.onTap = [this] { showClosedDaysModal(this, m_container); };
    actions.append(past);
    auto* hero = new PageHero(QStringLiteral("إغلاق اليوم"), PosIcon::lock, actions);
    hero->setObjectName(QStringLiteral("eodHero"));
    column->addWidget(hero);

    // With no report there is nothing to step through: past days, if any are to be shown, come
    // first and a centred message follows.
    if (v.mode == EodPageView::Mode::noReport) {
        if (v.pastDaysShown)
            column->addWidget(new PastDaysCard(m_container));
        auto* none = eodPageText(QStringLiteral("لا توجد جلسة مفتوحة"),
                                 AppText::sans(15).withWeight(700).withColor(T::muted),
                                 QStringLiteral("eodNoShift"));
        none->setAlign(TextBlock::Align::center);
        column->addWidget(none);
    } else {
        PagePillOptions pill;
        pill.label = v.datePill;
        pill.color = Roles::accent.strong;
        pill.background = Roles::accent.soft;
        auto* date = new PagePill(pill);
        date->setObjectName(QStringLiteral("eodDatePill"));
        // The alignment keeps the pill at its natural width on the start edge; without it the
        // column would stretch it across the page.
        column->addWidget(date, 0, Qt::AlignLeading);
        if (v.pastDaysShown)
            column->addWidget(new PastDaysCard(m_container));

        // The step bar.
        auto* bar = new QWidget;
        bar->setObjectName(QStringLiteral("eodStepBar"));
        // The casts give both branches one type, as the conditional operator needs. The chips then
        // go in the same way, side by side on a desktop and stacked otherwise.
        QBoxLayout* chips = m_wide ? static_cast<QBoxLayout*>(new QHBoxLayout(bar))
                                   : static_cast<QBoxLayout*>(new QVBoxLayout(bar));
        chips->setContentsMargins(0, 0, 0, 0);
        chips->setSpacing(8);
        const QStringList titles = {QStringLiteral("راجع التقرير"), QStringLiteral("عُدّ النقد"),
                                    QStringLiteral("اختم اليوم")};
        const QStringList captions = {QStringLiteral("اقرأ أرقام اليوم"),
                                      QStringLiteral("طابق الصندوق"),
                                      QStringLiteral("إجراء نهائي")};
        // Steps before the current one show a tick, the current and later ones their number. At
        // step 2, the first chip has a tick, the second is selected with 2 and the third shows 3.
        for (int n = 1; n <= 3; ++n) {
            PageChipOptions chip;
            chip.label = titles[n - 1] + QStringLiteral(" · ") + captions[n - 1];
            chip.selected = n == v.step;
            if (n < v.step)
                chip.icon = PosIcon::check;
            else
                chip.count = n;
            // Each chip asks the holder for its step, forward or back. The page does not move by
            // itself: it redraws from whatever step the state then holds.
            chip.onTap = [this, n] { m_holder->setStep(n); };
            auto* c = new PageChip(chip);
            c->setObjectName(QStringLiteral("eodStep%1").arg(n));
            chips->addWidget(c, 1);
        }
        column->addWidget(bar);

        // Any step other than 1 or 2 falls to the sealing panel. Only the chosen panel is built,
        // so fields of the other steps stay hidden under the page.
        QWidget* panel = v.step == 1 ? step1(v) : v.step == 2 ? step2(v) : step3(v);
        if (m_wide) {
            auto* split = new QWidget;
            auto* row = new QHBoxLayout(split);
            row->setContentsMargins(0, 0, 0, 0);
            row->setSpacing(14);
            // Each column tops its parts and leaves the rest empty, so that
            // wrapped texts get the height their width asks for.
            auto* cards = new QWidget;
            auto* stack = eodPageColumn(cards, 14);
            stack->addWidget(eodPageMovement(v));
            stack->addWidget(eodPageFinancials(v));
            stack->addStretch(1);
            row->addWidget(cards, 1);
            auto* side = new QWidget;
            // The step panel keeps 330 px and the cards take the remaining width. On a narrow page
            // the same panel comes below the cards at full width.
            side->setFixedWidth(330);
            auto* sideColumn = eodPageColumn(side, 0);
            sideColumn->addWidget(panel);
            sideColumn->addStretch(1);
            row->addWidget(side);
            column->addWidget(split);
        } else {
            column->addWidget(eodPageMovement(v));
            column->addWidget(eodPageFinancials(v));
            column->addWidget(panel);
        }
    }
    column->addStretch(1);
    m_body->addSection(m_section);

    if (!focused.isEmpty()) {
        // A kept field that the new step does not use is still a child of the page, though hidden.
        // The visibility test keeps the focus from landing on it.
        if (auto* field = findChild<ModalTextField*>(focused); field && field->isVisible()) {
            field->edit()->setFocus();
        } else if (auto* w = findChild<QWidget*>(focused); w && w->isVisible()) {
            w->setFocus();
        }
    }
}

// The review has no condition for going on. Open drawers are announced here so they can be dealt
// with early, and step3() repeats the notice before sealing.
QWidget* EodPage::step1(const EodPageView& v) {
    auto* panel = new QWidget;
    panel->setObjectName(QStringLiteral("eodReview"));
    auto* column = eodPageColumn(panel, 12);
    column->addWidget(eodPageChecklist(v));
    if (!v.otherDrawers.isEmpty())
        column->addWidget(eodPageDrawersNotice(v));
    auto* next = eod_parts::navButton(
        QStringLiteral("راجعت الأرقام — التالي"), PosIcon::chevL, [this] { m_holder->setStep(2); },
        true, QStringLiteral("eodReviewNext"));
    column->addWidget(next);
    return panel;
}

// Shows what the drawer should hold, then either a note in place of counting or the count with its
// follow-up parts. The back and next buttons are added in both cases.
QWidget* EodPage::step2(const EodPageView& v) {
    QVBoxLayout* column = nullptr;
    auto* card = eodPagePanel(QStringLiteral("عدّ الصندوق"), PosIcon::cash,
                              QStringLiteral("eodCount"), &column);
    // Only the last figure gets a rule above it: with three rows, just the row at index 2, set
    // apart as the result of those before.
    for (int i = 0; i < v.expected.size(); ++i) {
        column->addWidget(eodPageFigureRow(v.expected[i], QStringLiteral("eodExpected%1").arg(i),
                                           i == v.expected.size() - 1));
    }
    // This note stands in for the whole count, so the counted field, the difference, the reason
    // and the carry box are all left out. hasShift is passed on to choose how the note is drawn.
    if (v.countNote) {
        column->addWidget(
            eod_parts::note(*v.countNote, v.hasShift, QStringLiteral("eodCountNote")));
    } else {
        // Built the first time a view allows counting, then reused with its text on later renders.
        // The connection is made once with it; connecting on each render would repeat every
        // keystroke to the holder.
        if (!m_counted) {
            m_counted = shift_parts::moneyField(QStringLiteral("eodCounted"), v.countHint);
            connect(m_counted->edit(), &QLineEdit::textChanged, this,
                    [this](const QString& t) { m_holder->setCounted(t); });
        }
        column->addWidget(new ModalField(m_counted, QStringLiteral("كم عددت في الدرج؟")));
        // renderBody() hid the field explicitly, and a widget hidden that way stays hidden inside
        // a new parent until show() is called. The other kept fields need the same call.
        m_counted->show();
        // An absent difference and a difference of zero are distinct: absent draws no banner, zero
        // draws the green one with a tick, and any other value, above or below, the warning one.
        if (v.diff) {
            const bool match = *v.diff == 0;
            auto* banner = new shift_parts::IconNote(match ? PosIcon::check : PosIcon::alert);
            banner->setObjectName(QStringLiteral("eodDiffBanner"));
            banner->set(v.diffText, {}, match ? T::greenDark : Roles::warn.strong,
                        match ? T::greenSoft : Roles::warn.soft);
            column->addWidget(banner);
        }
        if (v.reasonShown) {
            column->addWidget(new ModalField(m_reason, QStringLiteral("سبب الفرق")));
            m_reason->show();
        }
        if (v.carryShown) {
            // Either carry problem marks the frame here and the field below, while the line of
            // text under the field says which one it is.
            auto* box = new FramedBox(
                Roles::accent.soft,
                v.carryTooLarge || v.carryError ? Roles::warn.base : Roles::accent.soft, 10);
            box->setObjectName(QStringLiteral("eodCarryBox"));
            auto* inner = eodPageColumn(box, 8, 12);
            inner->addWidget(new ModalField(m_carry, QStringLiteral("كم تترك فكة للغد؟")));
            m_carry->show();
            m_carry->setError(v.carryTooLarge || v.carryError.has_value());
            QString line =
                QStringLiteral("ما يبقى في الدرج ليلاً — وعليه يفتح غداً من دون أن يكتبه أحد.");
            QColor ink = Roles::accent.strong;
            // carryError wins over carryTooLarge when both are set, so one message appears at a
            // time. With neither, the line keeps its explanation of what the carry is for.
            if (v.carryError) {
                line = *v.carryError;
                ink = Roles::danger.base;
            } else if (v.carryTooLarge) {
                line = QStringLiteral("الفكة أكبر مما عددته في الدرج");
                ink = Roles::danger.base;
            }
            inner->addWidget(eodPageText(line, AppText::sans(12.5).withWeight(600).withColor(ink),
                                         QStringLiteral("eodCarryLine")));
            // The amount arrives ready as text, and nobody types it. A carry error hides the row,
            // as a figure drawn from a faulty carry would mislead.
            if (v.dropAmount && !v.carryError) {
                auto* drop = new QWidget;
                drop->setObjectName(QStringLiteral("eodDropRow"));
                auto* rows = eodPageColumn(drop, 2);
                auto* head = new QHBoxLayout;
                head->setSpacing(6);
                head->addWidget(new Ic(PosIcon::arrowUp, 16, Roles::accent.base));
                head->addWidget(eodPageText(QStringLiteral("يُسحب إلى الخزنة"),
                                            AppText::sans(13).withWeight(700).withColor(T::ink)),
                                1);
                auto* amount =
                    eodPageText(*v.dropAmount, AppText::mono(15).withWeight(800).withColor(T::ink),
                                QStringLiteral("eodDropAmount"));
                amount->setLtr(true);
                head->addWidget(amount);
                rows->addLayout(head);
                rows->addWidget(eodPageText(
                    QStringLiteral("لا يُكتب — هو الفرق بين المعدود والفكة، والمبلغ المُسلّم فعلاً."),
                    AppText::sans(11.5).withColor(T::muted)));
                inner->addWidget(drop);
            }
            column->addWidget(box);
        }
    }
    auto* back = eod_parts::navButton(
        QStringLiteral("رجوع"), std::nullopt, [this] { m_holder->setStep(1); }, false,
        QStringLiteral("eodCountBack"));
    // With nextEnabled false the button receives an empty function, so it has no way to reach step
    // 3. Both branches are spelled as std::function because two different types would not fit the
    // conditional.
    auto* next =
        eod_parts::navButton(QStringLiteral("التالي"), PosIcon::chevL,
                             v.nextEnabled ? std::function<void()>([this] { m_holder->setStep(3); })
                                           : std::function<void()>(),
                             true, QStringLiteral("eodCountNext"));
    column->addWidget(eodPageFooter({back, next}));
    return card;
}

// Lays out the summary and any notices first, then one of two endings: a note that takes the place
// of sealing, or the final warning with the controls below it. With neither, only the back button
// follows.
QWidget* EodPage::step3(const EodPageView& v) {
    QVBoxLayout* column = nullptr;
    auto* card = eodPagePanel(QStringLiteral("ختم اليوم"), PosIcon::warn, QStringLiteral("eodSeal"),
                              &column);
    // Here the strong figures, wherever they stand in the list, are the ones with a rule above,
    // unlike step2(), which rules the last row.
    for (int i = 0; i < v.summary.size(); ++i)
        column->addWidget(eodPageFigureRow(v.summary[i], QStringLiteral("eodSummary%1").arg(i),
                                           v.summary[i].strong));
    if (v.movedWarning)
        column->addWidget(eod_parts::note(*v.movedWarning, true, QStringLiteral("eodMoved")));
    if (!v.otherDrawers.isEmpty())
        column->addWidget(eodPageDrawersNotice(v));
    if (v.failure)
        column->addWidget(eod_parts::note(*v.failure, true, QStringLiteral("eodFailure")));
    // sealNote has priority. When it is set, the warning, the force option and the close button
    // are not built at all.
    if (v.sealNote) {
        column->addWidget(eod_parts::note(*v.sealNote, false, QStringLiteral("eodSealNote")));
    } else if (v.finalWarning) {
        auto* warning = new FramedBox(Roles::danger.soft, Roles::danger.soft, 10);
        warning->setObjectName(QStringLiteral("eodFinalWarning"));
        auto* inner = eodPageColumn(warning, 6, 12);
        auto* head = new QHBoxLayout;
        head->setSpacing(8);
        head->addWidget(new Ic(PosIcon::lock, 16, Roles::danger.base));
        head->addWidget(
            eodPageText(QStringLiteral("هذا الإجراء نهائي"),
                        AppText::sans(13.5).withWeight(800).withColor(Roles::danger.strong)),
            1);
        inner->addLayout(head);
        inner->addWidget(eodPageText(*v.finalWarning,
                                     AppText::sans(12.5).withColor(T::ink2).withLineHeight(1.6),
                                     QStringLiteral("eodFinalWarningText")));
        column->addWidget(warning);
        if (v.closeNote)
            column->addWidget(eod_parts::note(*v.closeNote, true, QStringLiteral("eodCloseNote")));
        // Forcing takes two parts: the tick, and a reason field that appears only once the tick is
        // on. The tick lives in the holder, so the chip is redrawn from the state and does not
        // switch itself.
        if (v.forceShown) {
            PageChipOptions tick;
            tick.label = QStringLiteral("إغلاق قسري (مالك) — أتحمّل مسؤولية الفرق");
            tick.selected = v.forceTicked;
            tick.icon = v.forceTicked ? PosIcon::check : PosIcon::warn;
            // Copied for the handler, so a tap asks for the opposite of what this chip shows:
            // drawn unticked, it sends true.
            const bool ticked = v.forceTicked;
            tick.onTap = [this, ticked] { m_holder->setForceTicked(!ticked); };
            auto* box = new PageChip(tick);
            box->setObjectName(QStringLiteral("eodForceTick"));
            column->addWidget(box, 0, Qt::AlignLeading);
            if (v.forceTicked) {
                column->addWidget(m_forceReason);
                m_forceReason->show();
            }
        }
        if (v.closeShown) {
            const Tone kind = v.closeFace == EodCloseFace::forced ? Tone::warn : Tone::danger;
            // The busy face has no icon, the forced face the warning icon and any other the lock.
            // The tone follows only the forced test, so a busy button keeps the danger colour.
            const std::optional<PosIcon> icon =
                v.closeFace == EodCloseFace::busy
                    ? std::nullopt
                    : std::optional<PosIcon>(v.closeFace == EodCloseFace::forced ? PosIcon::warn
                                                                                 : PosIcon::lock);
            // A disabled close passes no handler, yet the button stays in place with its label, so
            // the panel does not jump as the state changes.
            auto* close = new PosModalButton(
                v.closeLabel, v.closeEnabled ? std::function<void()>([this] { press(); }) : nullptr,
                kind, icon);
            close->setObjectName(QStringLiteral("eodClose"));
            column->addWidget(close);
        }
    }
    auto* back = eod_parts::navButton(
        QStringLiteral("رجوع"), std::nullopt, [this] { m_holder->setStep(2); }, false,
        QStringLiteral("eodSealBack"));
    column->addWidget(back);
    return card;
}

// The one way to seal from this page, reached from the close button and from Enter in the force
// reason. If a resolver for open bills is set, its result goes to the holder's sealWhenSettled();
// with none, seal() starts directly and is not waited for.
void EodPage::press() {
    const EodPageView& v = m_holder->state();
    // Tests the holder's current state, not the view the button was drawn from: a render is
    // deferred, so the state may have moved on since. For Enter in the reason field this is the
    // only check.
    if (v.mode != EodPageView::Mode::body || !v.closeShown || !v.closeEnabled)
        return;
    // Open bills with lines first: discarded, or back to selling.
    if (const auto resolve = openBillsResolver())
        m_holder->sealWhenSettled(resolve(this, m_container));
    else
        runUnawaited(m_holder->seal());
}

}  // namespace velora
