/*
 * A search bar that puts products on a delivery, with a dropdown of matches floating below it.
 * Typing, focus, Return, Escape and row clicks are handed to m_view; its changed signal comes back
 * through show, which redraws the bar and dropdown from the new state, so opening or closing the
 * picker goes through m_view rather than the widgets. The dropdown is a child of the window, not
 * of the bar, so the bar has to place, hide and delete it itself.
 */
#include "features/purchasing/presentation/purchase_add_bar.h"

#include "core/providers/provider_container.h"
#include "core/utils/async.h"
#include "features/navigation/presentation/product_form_seam.h"
#include "features/purchasing/application/purchase_add_bar_view.h"
#include "features/scanner/application/scan_router.h"
#include "features/scanner/application/scan_routing.h"
#include "features/scanner/presentation/scan_banner.h"
#include "kit/catalogue/picker_row.h"
#include "kit/layout/layout_clearing.h"
#include "kit/layout/pos_layout.h"
#include "kit/nav/page_search_field.h"
#include "kit/page/page_button.h"
#include "kit/text/text_block.h"
#include "kit/theme/app_text.h"
#include "kit/theme/colour_roles.h"
#include "kit/theme/rounded_box.h"

#include <QApplication>
#include <QBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

namespace velora {

namespace {

// Counted both when measuring the room below the field and when placing the box, so the two stay
// in step.
constexpr int kAddBarDropGap = 7;

// The white rounded box the dropdown's rows stand in.
class PurchaseAddBarDrop : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        paintRoundedBox(p, QRectF(rect()), 14, Roles::surface.base, Roles::surface.strong);
    }
};

}  // namespace

PurchaseAddBar::PurchaseAddBar(ProviderContainer& container, QWidget* parent)
    : QWidget(parent),
      m_container(container),
      m_view(new PurchaseAddBarViewHolder(container, this)),
      m_layout(new QBoxLayout(QBoxLayout::LeftToRight, this)) {
    setObjectName(QStringLiteral("purchaseAddBar"));
    m_layout->setContentsMargins(10, 10, 10, 10);
    m_layout->setSpacing(9);

    m_field = new PageSearchField([this](const QString& text) { m_view->setQuery(text); }, 260);
    m_field->setObjectName(QStringLiteral("purchaseAddBarField"));
    m_field->edit()->setObjectName(QStringLiteral("purchaseAddBarEdit"));
    m_field->edit()->setPlaceholderText(
        QStringLiteral("ابحث بالاسم أو الباركود، أو اضغط لرؤية النواقص"));
    m_field->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_field->edit()->installEventFilter(this);
    connect(m_field->edit(), &QLineEdit::returnPressed, this, [this] { m_view->submit(); });
    m_layout->addWidget(m_field, 1);

    m_newProduct = new PageButton(PageButtonOptions{QStringLiteral("مادة غير مسجّلة"), PosIcon::plus,
                                                    [this] { addUnlisted(); }, Tone::plain});
    m_newProduct->setObjectName(QStringLiteral("purchaseAddBarNewProduct"));
    m_layout->addWidget(m_newProduct);

    // The signal reports later changes only, so the state already there is drawn by the direct
    // call to show below.
    connect(m_view, &StateHolderBase::changed, this, [this] { show(m_view->state()); });
    // A press that closes the dropdown can land on any widget of the window, so the filter sits on
    // the application as well as on the edit.
    qApp->installEventFilter(this);
    show(m_view->state());
}

PurchaseAddBar::~PurchaseAddBar() {
    qApp->removeEventFilter(this);
    // The window owns the dropdown and may outlive the bar, so it would stay behind with row
    // callbacks into a dead bar. If it was never opened, this deletes null, which does nothing.
    delete m_dropdown.data();
}

// Switches between a row and a stacked column: 901 is wide, 900 is not. It runs on every resize
// and returns early unless that limit was crossed, so the layout is not invalidated each time.
void PurchaseAddBar::applyLayout() {
    const bool wide = PosLayout::resolve(this).width() > 900;
    if (m_wide == wide)
        return;
    m_wide = wide;
    m_layout->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    m_layout->setSpacing(wide ? 9 : 8);
    m_newProduct->setSizePolicy(wide ? QSizePolicy::Preferred : QSizePolicy::Expanding,
                                QSizePolicy::Fixed);
    m_newProduct->setFixedHeight(wide ? 48 : 44);
}

void PurchaseAddBar::show(const PurchaseAddBarView& view) {
    m_newProduct->setVisible(view.mayCreateProducts);
    // setText puts the cursor at the end even for equal text, so writing back what the user has
    // just typed would throw them out of the middle of a word.
    if (m_field->edit()->text() != view.query)
        m_field->edit()->setText(view.query);
    fillDropdown(view);
}

// Builds the box on the first opening and keeps it, hidden, between openings. The rows are rebuilt
// from the view on every call while the picker is open.
void PurchaseAddBar::fillDropdown(const PurchaseAddBarView& view) {
    if (!view.pickerOpen) {
        if (m_dropdown)
            m_dropdown->hide();
        return;
    }
    if (!m_dropdown) {
        // A child is clipped to its parent, so inside the bar the list would be cut off at the
        // bar's edge. placeDropdown relies on this parent: it works in the window's coordinates.
        auto* drop = new PurchaseAddBarDrop(window());
        drop->setObjectName(QStringLiteral("purchaseAddBarDropdown"));
        auto* column = new QVBoxLayout(drop);
        column->setContentsMargins(5, 5, 5, 5);
        m_scroll = new QScrollArea;
        m_scroll->setFrameShape(QFrame::NoFrame);
        m_scroll->setWidgetResizable(true);
        m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto* content = new QWidget;
        m_rows = new QVBoxLayout(content);
        m_rows->setContentsMargins(4, 4, 4, 4);
        m_rows->setSpacing(6);
        m_scroll->setWidget(content);
        // setWidget turns background filling on for its widget, so this has to come after it. With
        // both fills off, the rounded box painted by the dropdown shows through.
        content->setAutoFillBackground(false);
        m_scroll->viewport()->setAutoFillBackground(false);
        column->addWidget(m_scroll);
        m_dropdown = drop;
    }
    clearLayout(m_rows);
    auto* heading =
        new TextBlock(view.heading, AppText::sans(12).withWeight(700).withColor(Roles::ink.soft));
    heading->setObjectName(QStringLiteral("purchaseAddBarHeading"));
    m_rows->addWidget(heading);
    if (view.emptyText) {
        auto* none = new TextBlock(*view.emptyText, AppText::sans(13).withColor(Roles::ink.soft));
        none->setAlign(TextBlock::Align::center);
        none->setMaxLines(3);
        none->setObjectName(QStringLiteral("purchaseAddBarEmpty"));
        m_rows->addSpacing(12);
        m_rows->addWidget(none);
        m_rows->addSpacing(12);
    }
    for (const PickerItem& item : view.items) {
        // The click comes after this pass, when the view may be gone, so the callback carries its
        // own copy of the id.
        const QString id = item.id;
        auto* row = new PickerRow(
            item, [this, id] { pickRow(id); }, view.onForm.contains(id));
        row->setObjectName(QStringLiteral("purchaseAddBarRow"));
        m_rows->addWidget(row);
    }
    m_rows->addStretch(1);
    // Rows added to a dropdown already shown would only show on the next
    // turn of the event loop, and a layout leaves hidden rows out of its
    // height: shown now, they count when the box is measured.
    for (int i = 0; i < m_rows->count(); ++i)
        if (QWidget* w = m_rows->itemAt(i)->widget())
            w->setVisible(true);
    placeDropdown();
    m_dropdown->show();
    m_dropdown->raise();
}

// Puts the box under the field, as wide as the field and as tall as its rows up to a limit. Does
// nothing until a dropdown has been built, since resize and move events call it earlier too.
void PurchaseAddBar::placeDropdown() {
    if (!m_dropdown || !window())
        return;
    QWidget* top = window();
    const QRect field(m_field->mapTo(top, QPoint(0, 0)), m_field->size());
    const int overlay = top->height();
    // QRect::bottom() is the last row inside the rectangle, so one more gives the first row below
    // it.
    const int fieldBottom = field.bottom() + 1;
    const int room = overlay - (fieldBottom + kAddBarDropGap) - 8;
    // With the window 800 high and the field ending at 100, the room is 685 and 0.52 gives 416, so
    // 380 wins. At 600 and 400 the room, 185, wins. The floor of 120 holds even when the room is
    // smaller.
    const int most = std::max(120, std::min({int(0.52 * overlay), 380, room}));
    // The rows' texts wrap: their height is the one at the width they get
    // (the box's, less its margins).
    const int inner = std::max(1, field.width() - 10);
    const int rows = m_rows->hasHeightForWidth() ? m_rows->totalHeightForWidth(inner)
                                                 : m_rows->totalSizeHint().height();
    // The 10 is the column's top and bottom margins. Rows of 200 make a box of 212; rows taller
    // than the limit scroll inside it.
    const int content = rows + 10 + 2;
    m_dropdown->setGeometry(field.left(), fieldBottom + kAddBarDropGap, field.width(),
                            std::min(most, content));
}

void PurchaseAddBar::pickRow(const QString& productId) {
    // A scanned code waiting for its product is linked to the one picked (once
    // confirmed), which then goes on the delivery; the search stays as it is.
    if (m_container.read(pendingBarcodeLinkProvider).state()) {
        // While a code is waiting the click belongs to it: if the item is no longer found, nothing
        // happens, and the product is not added the ordinary way.
        if (const auto item = m_view->itemOf(productId))
            scan_routing::unawaited(confirmAndLinkPending(this, m_container, *item));
        return;
    }
    m_view->pick(productId);
}

// The form answers later, when the bar may already be gone, hence the guarded pointer. An empty
// result leaves the delivery as it is.
void PurchaseAddBar::addUnlisted() {
    QPointer<PurchaseAddBar> self(this);
    product_form_seam::open(this, m_container, std::nullopt,
                            [self](std::optional<ProductFormResult> result) {
                                if (!self || !result)
                                    return;
                                self->m_view->putOnDelivery(result->id, result->costIqd);
                            });
}

bool PurchaseAddBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_field->edit()) {
        if (event->type() == QEvent::FocusIn)
            m_view->openPicker();
        if (event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && m_view->state().pickerOpen) {
            m_view->closePicker();
            // Swallowed, so the first Escape closes just the dropdown and does not reach whatever
            // else listens for it. With the picker closed, Escape passes through.
            return true;
        }
    }
    if (event->type() == QEvent::MouseButtonPress && m_view->state().pickerOpen) {
        auto* target = qobject_cast<QWidget*>(watched);
        // isAncestorOf is false for the widget itself, so the field and the box are compared
        // separately.
        const bool inside =
            target && (target == m_field || m_field->isAncestorOf(target) ||
                       (m_dropdown && (target == m_dropdown || m_dropdown->isAncestorOf(target))));
        // A press no widget accepts climbs to its parents, passing this filter each time. From the
        // dropdown it reaches the window, which therefore must not count as outside, or a press on
        // the box's own margin would close it. Presses in other windows are ignored too. The press
        // is not consumed, so the widget under it still reacts.
        if (target && target->isWindow() == false && !inside && target->window() == window())
            m_view->closePicker();
    }
    return QWidget::eventFilter(watched, event);
}

void PurchaseAddBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintRoundedBox(p, QRectF(rect()), 16, Roles::surface.base, Roles::accentMint);
}

void PurchaseAddBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    applyLayout();
    // No layout moves the dropdown along with the bar, so each resize or move of the bar places it
    // again.
    placeDropdown();
}

void PurchaseAddBar::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    placeDropdown();
}

// Hiding the bar does not hide a child of the window, so without this the list would stay on
// screen alone.
void PurchaseAddBar::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (m_dropdown)
        m_dropdown->hide();
}

}  // namespace velora
