/*
 * Builds the dialog that settles who a bill belongs to. Typed search text goes to the view holder,
 * whose changed signal makes the page rebuild its result list from the new state. A tap on a
 * result asks the holder for the matching choice and closes the route with it. The cash entry
 * closes the route with a default choice, while cancel dismisses it without one, so callers can
 * tell the two apart.
 */
#include "features/sell/presentation/customer_picker.h"

#include "kit/controls/hover_button.h"
#include "kit/icon/ic.h"
#include "kit/layout/capped_scroll_area.h"
#include "kit/layout/layout_clearing.h"
#include "kit/layout/paint_direction.h"
#include "kit/modal/modal_field.h"
#include "kit/modal/modal_text_field.h"
#include "kit/modal/pos_modal.h"
#include "kit/modal/pos_modal_button.h"
#include "kit/modal/pos_modal_footer.h"
#include "kit/modal/show_pos_modal.h"
#include "kit/overlay/overlay_route.h"
#include "kit/page/page_pill.h"
#include "kit/text/text_block.h"
#include "kit/theme/app_text.h"
#include "kit/theme/colour_roles.h"
#include "kit/theme/display_scale.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace velora {

namespace {

// Picks the pill's colours from its tone; danger text sits on the soft warn colour and accent text
// on the soft info colour. The tones without a background of their own are listed instead of
// caught by a default, so a compiler that checks switches can point out a newly added tone.
PagePillOptions customerPickerPill(const DebtPill& pill) {
    switch (pill.tone) {
        case Tone::danger:
            return {pill.text, Roles::danger.base, Roles::warn.soft};
        case Tone::ok:
            return {pill.text, T::greenDeep, T::greenSoft};
        case Tone::accent:
            return {pill.text, Roles::accent.base, Roles::info.soft};
        case Tone::plain:
        case Tone::warn:
        case Tone::muted:
            break;
    }
    return {pill.text, Roles::ink.base};
}

// A hoverable surface around a row's parts.
HoverButton* customerPickerSurface(std::function<void()> onTap) {
    auto* surface = new HoverButton(std::move(onTap));
    surface->setFocusRadius(12);
    // Runs at every repaint and takes the hover state from `look`, so the surface keeps no state
    // of its own for it.
    surface->setPainter([](QPainter& p, const QRectF& r, const HoverButton::Look& look) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(look.hovered ? Roles::accent.base : Roles::surface.strong, dp(1)));
        p.setBrush(look.hovered ? Roles::accent.soft : Roles::surface.base);
        // The border is drawn centred on the path: at a width of 1, half a pixel falls outside it,
        // and the 0.5 inset keeps that half inside the widget.
        p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), dp(12), dp(12));
    });
    return surface;
}

// Builds one result, with the name and an optional phone beside the debt pill. The row's id goes
// into the object names of the surface and the pill, so both can be looked up per customer.
QWidget* customerPickerRow(const CustomerPickerRow& row, std::function<void()> onTap) {
    auto* surface = customerPickerSurface(std::move(onTap));
    surface->setObjectName(QStringLiteral("customerRow_") + row.id);
    auto* h = new QHBoxLayout(surface);
    h->setContentsMargins(dpi(12), dpi(8), dpi(12), dpi(8));
    h->setSpacing(dpi(10));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(dpi(2));
    auto* name =
        new TextBlock(row.name, AppText::sans(13.5).withWeight(700).withColor(Roles::ink.base));
    name->setSingleLine(true);
    texts->addWidget(name);
    if (row.phone) {
        auto* phone = new TextBlock(*row.phone, AppText::mono(11.5).withColor(Roles::ink.soft));
        phone->setLtr(true);
        // Left to right, under the name at the row's start.
        phone->setAlign(TextBlock::Align::end);
        texts->addWidget(phone);
    }
    h->addLayout(texts, 1);
    auto* pill = new PagePill(customerPickerPill(row.pill));
    pill->setObjectName(QStringLiteral("customerDebt_") + row.id);
    h->addWidget(pill, 0, Qt::AlignVCenter);
    // Without this the labels and the pill would take the mouse events above them, and the surface
    // would miss hovers and taps there. It has to come after the parts are in the layout, because
    // findChildren sees just the widgets already parented to the surface.
    for (QWidget* w : surface->findChildren<QWidget*>())
        w->setAttribute(Qt::WA_TransparentForMouseEvents);
    return surface;
}

// The dialog's content. The frame, cash entry and search field are built once, and later changes
// touch the result list alone. The route is held weakly, and each callback tests it before
// closing; the view holder is a child of the page and goes with it.
class CustomerPickerPage : public QWidget {
public:
    CustomerPickerPage(ProviderContainer& container, OverlayRoute& route) : m_route(&route) {
        m_view = new CustomerPickerViewHolder(container, this);

        // A cash sale is an answer in its own right: the default CustomerChoice reaches the caller
        // as a value, not as the empty optional of a cancelled dialog.
        auto* cash = customerPickerSurface([this] {
            if (m_route)
                m_route->closeWith(CustomerChoice{});
        });
        cash->setObjectName(QStringLiteral("customerPickerCash"));
        cash->setMinimumHeight(dpi(46));
        auto* cashRow = new QHBoxLayout(cash);
        cashRow->setContentsMargins(dpi(14), dpi(8), dpi(14), dpi(8));
        cashRow->setSpacing(dpi(8));
        auto* icon = new Ic(PosIcon::cash, 18, Roles::accent.base);
        cashRow->addWidget(icon);
        cashRow->addWidget(
            new TextBlock(QStringLiteral("بيع نقدي (بدون جهة)"),
                          AppText::sans(13.5).withWeight(700).withColor(Roles::accent.strong)),
            1);
        for (QWidget* w : cash->findChildren<QWidget*>())
            w->setAttribute(Qt::WA_TransparentForMouseEvents);

        ModalTextField::Options options;
        options.hint = QStringLiteral("الاسم أو الهاتف…");
        options.icon = PosIcon::search;
        options.autofocus = true;
        m_search = new ModalTextField(options);
        m_search->setObjectName(QStringLiteral("customerPickerSearch"));
        // Nothing is filtered in the page; the holder gets the raw text after each edit and
        // reports new rows through its changed signal.
        connect(m_search->edit(), &QLineEdit::textChanged, this,
                [this](const QString& t) { m_view->setSearch(t); });

        m_results = new CappedScrollArea(QStringLiteral("customerPickerResults"), 290);
        auto* list = new QWidget;
        m_list = new QVBoxLayout(list);
        m_list->setContentsMargins(0, 0, 0, 0);
        m_list->setSpacing(dpi(6));
        m_results->setRows(list);

        auto* cancel = new PosModalButton(
            QStringLiteral("إلغاء"),
            [this] {
                if (m_route)
                    m_route->dismiss();
            },
            PosModalButtonOptions{Tone::plain});
        cancel->setObjectName(QStringLiteral("customerPickerCancel"));

        PosModalOptions modalOptions;
        modalOptions.subtitle = QStringLiteral("اختر عميلاً لربط الفاتورة به");
        modalOptions.size = PosModalSize::sm;
        auto* body = new QWidget;
        auto* column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(dpi(12));
        column->addWidget(cash);
        column->addWidget(new ModalField(m_search, QStringLiteral("بحث")));
        column->addWidget(m_results);
        auto* modal = new PosModal(QStringLiteral("اختيار جهة الفاتورة"), PosIcon::user, {body},
                                   new PosModalFooter({cancel}), modalOptions, this);
        modal->setObjectName(QStringLiteral("customerPickerModal"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(modal);

        // The signal covers later changes only, so the first state is shown by hand. Both come
        // after m_list has been created, since show writes into it.
        connect(m_view, &StateHolderBase::changed, this, [this] { show(m_view->state()); });
        show(m_view->state());
    }

private:
    // Replaces the whole list on each change. Clearing first is what keeps the rows of the
    // previous search from piling up above the new ones.
    void show(const CustomerPickerView& view) {
        clearLayout(m_list);
        if (view.none) {
            auto* none = new TextBlock(*view.none, AppText::sans(13).withColor(Roles::ink.soft));
            none->setObjectName(QStringLiteral("customerPickerNone"));
            none->setAlign(TextBlock::Align::center);
            m_list->addWidget(none);
        }
        for (const CustomerPickerRow& row : view.rows) {
            // The id is copied because `row` refers into the view passed to this call, while the
            // tap comes later, when that state may have been replaced.
            const QString id = row.id;
            m_list->addWidget(customerPickerRow(row, [this, id] {
                // The holder may have no choice for this id; the dialog then stays open instead of
                // closing with an empty answer.
                if (auto choice = m_view->choose(id); choice && m_route)
                    m_route->closeWith(*choice);
            }));
        }
    }

    QPointer<OverlayRoute> m_route;
    CustomerPickerViewHolder* m_view;
    ModalTextField* m_search;
    CappedScrollArea* m_results;
    QVBoxLayout* m_list;
};

}  // namespace

OverlayRoute* showCustomerPicker(QWidget* context, ProviderContainer& container,
                                 std::function<void(std::optional<CustomerChoice>)> onResult) {
    // The builder keeps a bare pointer, so the container has to be alive when the page is built
    // and for as long as the page's view holder uses it.
    ProviderContainer* c = &container;
    return showPosModal<CustomerChoice>(
        context, [c](OverlayRoute& route) -> QWidget* { return new CustomerPickerPage(*c, route); },
        std::move(onResult));
}

}  // namespace velora
