/*
 * Shows the page for entering a supplier's invoice. BuyPage swaps between a phone page and
 * BuyDesktopPage by width. On the desktop page each change of the view holder runs show(), which
 * renews the header, the title and the line rows, reusing the rows where it can. arrange() puts
 * the summary beside or below the lines. As the page scrolls, the add bar moves between its slot,
 * a tab at the top and a floating position. An event filter on the application handles the page's
 * shortcut keys.
 */
#include "features/purchasing/presentation/buy_page.h"

#include "core/providers/provider_container.h"
#include "core/utils/async.h"
#include "features/purchasing/application/buy_page_view.h"
#include "features/purchasing/application/purchase_summary_view.h"
#include "features/purchasing/presentation/buy_submit.h"
#include "features/purchasing/presentation/past_lists_modal.h"
#include "features/purchasing/presentation/purchase_add_bar.h"
#include "features/purchasing/presentation/purchase_line_box_set.h"
#include "features/purchasing/presentation/purchase_line_editor.h"
#include "features/purchasing/presentation/purchase_summary.h"
#include "features/purchasing/presentation/purchase_table_row.h"
#include "features/scanner/presentation/scan_banner.h"
#include "kit/controls/hover_button.h"
#include "kit/icon/ic.h"
#include "kit/layout/layout_clearing.h"
#include "kit/layout/row_stack_layout.h"
#include "kit/nav/page_search_field.h"
#include "kit/overlay/floating_message.h"
#include "kit/overlay/overlay_host.h"
#include "kit/page/layout_watch_p.h"
#include "kit/page/page_body.h"
#include "kit/page/page_card.h"
#include "kit/page/page_empty.h"
#include "kit/page/page_fab.h"
#include "kit/page/page_hero.h"
#include "kit/page/sticky_aside.h"
#include "kit/text/text_block.h"
#include "kit/theme/app_text.h"
#include "kit/theme/colour_roles.h"
#include "kit/theme/display_scale.h"
#include "kit/theme/rounded_box.h"

#include <QApplication>
#include <QEasingCurve>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace velora {

namespace {

// Shared by the tab's painter and by placeBar(), which adds 4 for the hover growth; the two must
// agree.
constexpr int kBuyTabHeight = 32;
constexpr int kBuyFloatTop = 8;
// Upward scroll distance, summed over several steps, that must be exceeded before the bar floats.
constexpr int kBuyFloatAfter = 24;

}  // namespace

BuyPage::BuyPage(ProviderContainer& container, BuyPageLinks links, QWidget* parent)
    : QWidget(parent), m_container(container), m_links(std::move(links)) {
    setObjectName(QStringLiteral("buyPage"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_watch = new LayoutWatch(this, [this](const PosLayout& layout) { choose(layout.width()); });
    // Builds the first page right away instead of waiting for a layout change to be reported.
    choose(PosLayout::resolve(this).width());
}

void BuyPage::choose(qreal width) {
    // Without a phone factory in the links, the desktop page serves every width.
    const bool phone = m_links.phone && buy_page_view::phoneLayout(width);
    if (m_phone == phone)
        return;
    m_phone = phone;
    QWidget* next = phone ? m_links.phone(m_container) : new BuyDesktopPage(m_container, m_links);
    // The pages are replaced, not converted, so state held only in the old page's widgets is lost.
    // deleteLater lets code of the old page that is still running finish first.
    if (m_current)
        m_current->deleteLater();
    m_current = next;
    m_column->addWidget(next);
}

BuyDesktopPage::BuyDesktopPage(ProviderContainer& container, BuyPageLinks links, QWidget* parent)
    : QWidget(parent), m_container(container), m_links(std::move(links)) {
    setObjectName(QStringLiteral("buyDesktopPage"));
    m_view = new BuyPageViewHolder(container, this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_body = new PageBody;
    m_body->setObjectName(QStringLiteral("buyPageBody"));
    outer->addWidget(m_body);

    auto* heroHolder = new QWidget;
    m_heroBox = new QVBoxLayout(heroHolder);
    m_heroBox->setContentsMargins(0, 0, 0, 0);
    m_body->addSection(heroHolder);

    m_columns = new QWidget;
    m_columnsLayout = new QVBoxLayout(m_columns);
    m_columnsLayout->setContentsMargins(0, 0, 0, 0);
    m_columnsLayout->setSpacing(dpi(16));
    m_body->addSection(m_columns);

    m_main = new QWidget;
    m_main->setObjectName(QStringLiteral("buyMainColumn"));
    auto* main = new QVBoxLayout(m_main);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(dpi(14));
    main->addWidget(new ScanBanner(container, true));
    main->addWidget(new PurchaseRightsNote(container));
    m_slot = new QWidget;
    m_slot->setObjectName(QStringLiteral("buyAddBarSlot"));
    m_slotLayout = new QVBoxLayout(m_slot);
    m_slotLayout->setContentsMargins(0, 0, 0, 0);
    m_bar = new PurchaseAddBar(container);
    m_bar->field()->edit()->setToolTip(
        QStringLiteral("ابحث أو امسح الباركود — Enter يضيف أول نتيجة، F9 يُدخل القائمة"));
    m_slotLayout->addWidget(m_bar);
    main->addWidget(m_slot);

    // The lines card.
    m_linesCard = new PageCard(PageCardOptions{});
    m_linesCard->setObjectName(QStringLiteral("buyLinesCard"));
    auto* titleRow = new QWidget;
    auto* title = new QHBoxLayout(titleRow);
    title->setContentsMargins(dpi(16), dpi(14), dpi(16), dpi(10));
    title->setSpacing(dpi(8));
    title->addWidget(new Ic(PosIcon::list, 18, Roles::accent.base));
    m_linesTitle = new TextBlock(QString(), AppText::sans(15).withWeight(700));
    m_linesTitle->setObjectName(QStringLiteral("buyLinesTitle"));
    m_linesTitle->setSingleLine(true);
    title->addWidget(m_linesTitle, 1);
    static_cast<PageCard*>(m_linesCard)->addChild(titleRow);
    m_linesContent = new QWidget;
    m_linesContent->setObjectName(QStringLiteral("buyLinesContent"));
    // The rows keep their heights: an edit measures its own row and moves
    // the ones under it, not every row of a long list.
    m_linesColumn = new RowStackLayout(m_linesContent);
    m_linesColumn->setContentsMargins(dpi(12), 0, dpi(12), dpi(12));
    m_linesColumn->setSpacing(dpi(8));
    m_empty = new PageEmpty(
        PosIcon::buy, QStringLiteral("القائمة فارغة"),
        QStringLiteral("ابحث بالاسم أو امسح الباركود من الشريط أعلاه لإضافة بنود قائمة المذخر — "
                       "ستحتاج رقم الدفعة وتاريخ الانتهاء من العلبة"));
    m_empty->setObjectName(QStringLiteral("buyLinesEmpty"));
    m_linesColumn->addWidget(m_empty);
    auto* scroll = new InnerScroll(m_linesContent);
    scroll->setObjectName(QStringLiteral("buyLinesViewport"));
    // A scroll area turns on the background fill of the widget it is given, so this has to come
    // after the scroll was built. With both fills off, the card's surface shows through.
    m_linesContent->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    m_linesScroll = scroll;
    // Row edits arrive as layout requests on the content and width changes as resizes of the card;
    // eventFilter() answers both by fitting the list again.
    m_linesContent->installEventFilter(this);
    static_cast<PageCard*>(m_linesCard)->addChild(scroll);
    m_linesCard->installEventFilter(this);
    main->addWidget(m_linesCard);

    m_summary = new PurchaseSummary(container);
    if (auto* postButton = m_summary->findChild<HoverButton*>(QStringLiteral("summaryPost")))
        postButton->setTip(QStringLiteral("إدخال القائمة للمخزن (F9)"));

    // The tab that offers the add bar while it is out of view.
    m_tab = new HoverButton([this] { openFloatingBar(); }, this);
    m_tab->setObjectName(QStringLiteral("buyBarTab"));
    m_tab->setTip(QStringLiteral("بحث وإضافة مادة"));
    m_tab->setPainter([](QPainter& p, const QRectF& r, const HoverButton::Look& look) {
        p.setRenderHint(QPainter::Antialiasing);
        // The top edge is pushed 12 above the widget, so only the lower corners look round. With a
        // height of 36 the bottom sits 4 short of the edge at hover 0 and reaches it at hover 1.
        const QRectF box = r.adjusted(0, -12, 0, -(r.height() - kBuyTabHeight - 4 * look.hover));
        paintRoundedBox(p, box, 12, Roles::accentFill.base, Roles::none());
        const QString label = QStringLiteral("بحث / إضافة");
        const QFont font = AppText::sans(12).withWeight(700).font();
        p.setFont(font);
        p.setPen(Roles::accentFill.on);
        // Measured from the bottom of the box, so the label and the icons slide down with it on
        // hover.
        const QRectF band(box.left(), box.bottom() - kBuyTabHeight, box.width(), kBuyTabHeight);
        p.drawText(band.adjusted(28, 0, -28, 0), Qt::AlignCenter, label);
        const qreal mid = band.center().y();
        Ic::paint(p, QRectF(band.right() - 24, mid - 7, 14, 14), PosIcon::search,
                  Roles::accentFill.on);
        Ic::paint(p, QRectF(band.left() + 10, mid - 7, 14, 14), PosIcon::chevD,
                  Roles::accentFill.on);
    });
    m_tab->hide();

    m_body->scrollArea()->verticalScrollBar()->installEventFilter(this);
    connect(m_body->scrollArea()->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this](int value) { pageScrolled(value); });

    connect(m_view, &StateHolderBase::changed, this, [this] { show(m_view->state()); });
    m_watch = new LayoutWatch(this, [this](const PosLayout& layout) { arrange(layout.width()); });
    // An application filter sees key presses before the focused widget does, so the shortcuts work
    // from inside the text fields too.
    qApp->installEventFilter(this);
    // Comes last because arrange() and show() use nearly every widget made above. The explicit
    // show() fills the page even when setting the width changed nothing in the view.
    arrange(PosLayout::resolve(this).width());
    show(m_view->state());
}

BuyDesktopPage::~BuyDesktopPage() {
    // Taken off before the child widgets are torn down, so application events no longer come to a
    // half-destroyed page.
    qApp->removeEventFilter(this);
}

QScrollArea* BuyDesktopPage::pageScroll() const {
    return m_body->scrollArea();
}

void BuyDesktopPage::arrange(qreal width) {
    // The holder gets every width, while the widgets are rearranged only when the limit is
    // crossed.
    m_view->setWidth(width);
    const bool aside = width > buy_page_view::kAsideAbove;
    if (m_aside == aside)
        return;
    m_aside = aside;
    // Both columns are taken out of the old arrangement before it is deleted, since a widget
    // deletes its children with it.
    m_main->setParent(m_columns);
    m_summary->setParent(m_columns);
    if (m_arranged) {
        m_arranged->deleteLater();
        m_arranged = nullptr;
    }
    // Clears width limits left over from the aside, so the summary can use the full width below
    // the lines.
    m_summary->setMinimumWidth(0);
    m_summary->setMaximumWidth(QWIDGETSIZE_MAX);
    if (aside) {
        auto* sticky = new StickyAside(m_main, m_summary, 340, 16);
        sticky->setObjectName(QStringLiteral("buyColumns"));
        m_columnsLayout->addWidget(sticky);
        m_arranged = sticky;
    } else {
        m_columnsLayout->addWidget(m_main);
        m_columnsLayout->addWidget(m_summary);
    }
    // Qt hides a widget when its parent changes, so both have to be shown again.
    m_main->setVisible(true);
    m_summary->setVisible(true);
}

void BuyDesktopPage::show(const BuyPageView& view) {
    rebuildHero(view);
    m_linesTitle->setText(view.linesTitle);
    syncLines(view);
    if (const auto focus = m_view->takeFocusRequest()) {
        QPointer<BuyDesktopPage> self(this);
        const int index = *focus;
        // Waits for the event loop, so that a new row has been laid out and the scroll range
        // includes it.
        QTimer::singleShot(0, this, [self, index] {
            if (!self)
                return;
            // The row may have been removed in the meantime; rowAt() then gives null and only the
            // scrolling remains.
            if (auto* row = self->rowAt(index)) {
                if (auto* set = row->findChild<PurchaseLineBoxSet*>())
                    set->focusQuantity();
            }
            QScrollBar* bar = self->m_linesScroll->verticalScrollBar();
            auto* slide = new QPropertyAnimation(bar, "value", bar);
            slide->setDuration(220);
            slide->setEasingCurve(QEasingCurve::OutCubic);
            slide->setEndValue(bar->maximum());
            slide->start(QAbstractAnimation::DeleteWhenStopped);
        });
    }
}

void BuyDesktopPage::rebuildHero(const BuyPageView& view) {
    // The key holds what decides the header's content, such as the title followed by 101 when past
    // lists and opening stock are offered. An unchanged key avoids rebuilding the header on every
    // edit of a line.
    const QString key = view.title + QString::number(view.showPastLists) +
                        QString::number(view.showNewSupplier) + QString::number(view.showOpening);
    if (m_heroKey == key)
        return;
    m_heroKey = key;
    QList<PageButtonOptions> actions;
    if (view.showPastLists)
        actions.append(PageButtonOptions{QStringLiteral("قوائم سابقة"), PosIcon::list,
                                         [this] { clonePastList(); }, Tone::plain});
    if (view.showNewSupplier)
        actions.append(PageButtonOptions{QStringLiteral("مذخر جديد"), PosIcon::plus,
                                         [this] {
                                             if (m_links.newSupplier)
                                                 m_links.newSupplier(this, m_container);
                                         },
                                         Tone::plain});
    if (view.showOpening)
        actions.append(PageButtonOptions{QStringLiteral("رصيد افتتاحي"), PosIcon::box,
                                         [this] { m_view->enterOpening(); }, Tone::plain});
    auto* hero = new PageHero(view.title, view.opening ? PosIcon::box : PosIcon::buy, actions);
    hero->setObjectName(QStringLiteral("buyHero"));
    if (m_hero) {
        // Hidden at once, because deleteLater alone would leave the old header visible beside the
        // new one for a moment.
        m_hero->hide();
        m_hero->deleteLater();
    }
    m_hero = hero;
    m_heroBox->addWidget(hero);
    const QStringList names = {QStringLiteral("buyPastLists"), QStringLiteral("buyNewSupplier"),
                               QStringLiteral("buyOpening")};
    const QList<bool> shown = {view.showPastLists, view.showNewSupplier, view.showOpening};
    int at = 0;
    const QList<PageButton*> buttons = hero->buttons();
    // The buttons are expected in the order the actions were added, with the absent ones left out.
    // For shown = {true, false, true}, button 0 becomes buyPastLists and button 1 becomes
    // buyOpening.
    for (int i = 0; i < 3; ++i)
        if (shown[i] && at < buttons.size())
            buttons[at++]->setObjectName(names[i]);
}

qreal BuyDesktopPage::linesWidth() const {
    // The inner width of the lines card, in logical pixels.
    return (m_linesCard->width() - 2 * dpi(12)) / dp(1);
}

QWidget* BuyDesktopPage::rowAt(int index) const {
    return index >= 0 && index < m_rows.size() ? m_rows[index] : nullptr;
}

void BuyDesktopPage::syncLines(const BuyPageView& view) {
    const bool table = buy_page_view::tableLayout(linesWidth());
    // Table rows and line editors are different classes, so a layout switch discards them all; the
    // static_casts below rely on m_rows holding one kind only. A different draft also starts with
    // new rows, so nothing is carried over from the old one.
    if (table != m_table || view.draftId != m_rowsDraft) {
        for (QWidget* row : m_rows) {
            row->hide();
            row->deleteLater();
        }
        m_rows.clear();
        m_table = table;
        m_rowsDraft = view.draftId;
        if (m_header) {
            m_header->hide();
            m_header->deleteLater();
            m_header = nullptr;
        }
    }
    if (m_table && !m_header) {
        m_header = new PurchaseTableHeader;
        m_linesColumn->insertWidget(0, m_header);
    }
    if (m_header)
        m_header->setVisible(!view.lines.isEmpty());
    m_empty->setVisible(view.lines.isEmpty());
    QPointer<BuyDesktopPage> self(this);
    auto back = [self] {
        if (self)
            self->focusAddBar();
    };
    // Rows are matched by position and not by line. After the second of four lines is removed, the
    // first three rows are given the remaining lines and the fourth row is dropped below.
    for (int i = 0; i < view.lines.size(); ++i) {
        if (i < m_rows.size()) {
            if (m_table)
                static_cast<PurchaseTableRow*>(m_rows[i])->setLine(i, view.lines[i], view.rows[i]);
            else
                static_cast<PurchaseLineEditor*>(m_rows[i])->setLine(i, view.lines[i],
                                                                     view.cards[i], view.rows[i]);
            continue;
        }
        // The cast gives both branches of the conditional one type, as the two row classes do not
        // convert to each other.
        QWidget* row = m_table ? static_cast<QWidget*>(new PurchaseTableRow(
                                     m_container, i, view.lines[i], view.rows[i], back))
                               : new PurchaseLineEditor(m_container, i, view.lines[i],
                                                        view.cards[i], view.rows[i], back);
        // After the header (when there is one) and the rows before it.
        m_linesColumn->insertWidget(int(m_rows.size()) + (m_header ? 1 : 0), row);
        m_rows.append(row);
    }
    while (m_rows.size() > view.lines.size()) {
        QWidget* row = m_rows.takeLast();
        row->hide();
        row->deleteLater();
    }
    fitLines();
}

void BuyDesktopPage::fitLines() {
    // Leaves room for the rest of the page but never goes below 220: a layout height of 800 gives
    // 500, and 450 gives 220 instead of 150, both before scaling. A longer list scrolls inside the
    // card.
    const int cap = dpi(std::max(PosLayout::resolve(this).height() - 300, qreal(220)));
    const int width = std::max(1, m_linesScroll->viewport()->width());
    QLayout* layout = m_linesContent->layout();
    // The height may depend on the width when texts wrap, so it is asked for at the viewport's
    // real width.
    const int content = layout->hasHeightForWidth() ? layout->totalHeightForWidth(width)
                                                    : layout->totalSizeHint().height();
    const int height = std::min(content, cap);
    // Setting the height can cause further layout requests, which lead back here through
    // eventFilter(); skipping an equal height lets that settle.
    if (m_linesScroll->height() != height)
        m_linesScroll->setFixedHeight(height);
}

void BuyDesktopPage::focusAddBar() {
    // In tab mode the bar sits in the slot scrolled out of view, so it has to float before it can
    // usefully take the focus.
    if (m_mode == BarMode::tab)
        setMode(BarMode::floating);
    m_bar->field()->edit()->setFocus(Qt::OtherFocusReason);
}

void BuyDesktopPage::post() {
    // The shortcut does not go through the button, so the button's condition is checked here. It
    // is also false while a posting runs, which stops a repeated key press.
    if (!m_summary->view()->state().postEnabled)
        return;
    runUnawaited(submitPurchase(this, m_container));
}

void BuyDesktopPage::editFocusedExtras() {
    // Only the row that holds the focus is meant; with the focus elsewhere the key has no effect.
    for (QWidget* row : m_rows)
        if (auto* set = row->findChild<PurchaseLineBoxSet*>(); set && set->holdsFocus()) {
            set->editExtras();
            return;
        }
}

void BuyDesktopPage::clonePastList() {
    QPointer<BuyDesktopPage> page(this);
    m_view->cloneWhenChosen(showPastLists(this, m_container), [page](const QString& message) {
        // The choice may be made after the page is gone, so the page is checked before it is used.
        if (!page)
            return;
        FloatingMessenger* messages = FloatingMessenger::of(page);
        if (!messages)
            return;
        messages->clear();
        FloatingMessageOptions options;
        options.text = message;
        options.width = 460;
        options.durationMs = 5000;
        messages->show(options);
    });
}

bool BuyDesktopPage::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        auto* target = qobject_cast<QWidget*>(watched);
        // isAncestorOf covers only widgets in the same window, so keys typed in a separate dialog
        // pass through. Targets that are not widgets become null and pass as well.
        const bool here = target && (target == this || isAncestorOf(target)) && isVisible();
        if (here && key->modifiers() == Qt::NoModifier) {
            if (key->key() == kPostKey) {
                post();
                // The key is consumed even when post() refuses, so it reaches neither the field
                // nor its parents.
                return true;
            }
            if (key->key() == kExtrasKey) {
                editFocusedExtras();
                return true;
            }
        }
    }
    if ((watched == m_linesContent && event->type() == QEvent::LayoutRequest) ||
        (watched == m_linesCard && event->type() == QEvent::Resize)) {
        QPointer<BuyDesktopPage> self(this);
        // Put off until the current event is done, because syncLines() may remove rows, which
        // should not happen in the middle of a layout pass.
        QTimer::singleShot(0, this, [self] {
            if (!self)
                return;
            // Crossing the table limit needs other row widgets; otherwise a new height is enough.
            const bool table = buy_page_view::tableLayout(self->linesWidth());
            if (table != self->m_table)
                self->syncLines(self->m_view->state());
            else
                self->fitLines();
        });
    }
    return QWidget::eventFilter(watched, event);
}

void BuyDesktopPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The tab and the floating bar are in no layout, so they have to be placed by hand on each
    // resize.
    placeBar();
}

void BuyDesktopPage::pageScrolled(int value) {
    const int delta = value - m_lastScroll;
    m_lastScroll = value;
    QWidget* viewport = m_body->scrollArea()->viewport();
    const QPoint top = m_slot->mapTo(viewport, QPoint(0, 0));
    const int bottom = top.y() + m_slot->height();
    // The slot counts as gone once less than 4 of it is left in view: top -60 with height 62 ends
    // at 2 and is hidden, with height 64 it ends at 4 and is not.
    const bool hidden = bottom < 4;
    // A field in use, or an open result list, must not be swapped for the tab while the person
    // scrolls down.
    const bool busy = m_bar->view() && (m_bar->field()->edit()->hasFocus() ||
                                        (m_bar->dropdown() && m_bar->dropdown()->isVisible()));
    BarMode next = m_mode;
    if (!hidden) {
        next = BarMode::inline_;
        m_upward = 0;
    } else if (delta > 0) {
        m_upward = 0;
        if (!busy)
            next = BarMode::tab;
    } else if (delta < 0) {
        // Small steps add up: with steps of 10, the third makes 30, which is over 24, and floats
        // the bar. Scrolling down or seeing the slot again starts the sum anew.
        m_upward += -delta;
        if (m_upward > kBuyFloatAfter)
            next = BarMode::floating;
    }
    setMode(next);
}

void BuyDesktopPage::setMode(BarMode mode) {
    if (mode == m_mode) {
        // The mode is the same, but the slot may have moved, so the position is still renewed.
        placeBar();
        return;
    }
    // Changing the parent takes the focus away, so it is noted here and given back after the move.
    const bool hadFocus = m_bar->isAncestorOf(QApplication::focusWidget());
    // Only in the slot does the layout decide the height, so it is recorded on leaving that mode.
    if (m_mode == BarMode::inline_)
        m_barHeight = m_bar->height();
    m_mode = mode;
    if (mode == BarMode::floating) {
        // The empty slot keeps the bar's height; otherwise the page would shrink and the content
        // would jump under the cursor.
        m_slot->setFixedHeight(m_barHeight);
        m_slotLayout->removeWidget(m_bar);
        m_bar->setParent(this);
        m_bar->setVisible(true);
        m_bar->raise();
    } else if (m_bar->parentWidget() != m_slot) {
        m_bar->setParent(m_slot);
        m_slotLayout->addWidget(m_bar);
        m_slot->setMinimumHeight(0);
        m_slot->setMaximumHeight(QWIDGETSIZE_MAX);
        m_bar->setVisible(true);
    }
    if (hadFocus)
        m_bar->field()->edit()->setFocus(Qt::OtherFocusReason);
    placeBar();
}

void BuyDesktopPage::placeBar() {
    const QPoint slot = m_slot->mapTo(this, QPoint(0, 0));
    m_tab->setVisible(m_mode == BarMode::tab);
    if (m_mode == BarMode::tab) {
        const int w = 150;
        // Centred over the slot at the page's top edge: a slot at x 100 with width 650 puts the
        // tab at 100 + 500 / 2 = 350.
        m_tab->setGeometry(slot.x() + (m_slot->width() - w) / 2, 0, w, kBuyTabHeight + 4);
        m_tab->raise();
    }
    if (m_mode == BarMode::floating) {
        const int top = m_body->scrollArea()->mapTo(this, QPoint(0, 0)).y() + kBuyFloatTop;
        // Takes the slot's left edge and width, so the floating bar stays lined up with the main
        // column.
        m_bar->setGeometry(slot.x(), top, m_slot->width(), m_barHeight);
        m_bar->raise();
    }
}

void BuyDesktopPage::openFloatingBar() {
    setMode(BarMode::floating);
    QPointer<BuyDesktopPage> self(this);
    // Focus is set after the tab's click has been handled, since setMode() has just hidden the tab
    // that was clicked.
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->m_bar->field()->edit()->setFocus(Qt::OtherFocusReason);
    });
}

}  // namespace velora
