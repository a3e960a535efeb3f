/*
 * Builds the two modal dialogs of a stocktake and hands each answer back through the caller's
 * callback, changing no data itself. The start dialog keeps a small state, the scope and the
 * picked category. Each tap alters that state, then a refresh derives a view from it and writes
 * the view back into the controls and the confirm button's action. The post dialog holds no state:
 * it lays out ready-made figures and closes with true or false. Both reach their route through a
 * guarded pointer, so a tap after the route is gone does nothing.
 */
#include "features/inventory/presentation/stocktake_dialogs.h"

#include "domain/common/bidi_text.h"
#include "features/inventory/presentation/stocktake_parts.h"
#include "kit/layout/layout_clearing.h"
#include "kit/modal/modal_chips.h"
#include "kit/modal/modal_field.h"
#include "kit/modal/modal_key_value.h"
#include "kit/modal/modal_note.h"
#include "kit/modal/modal_segmented.h"
#include "kit/modal/pos_modal.h"
#include "kit/modal/pos_modal_button.h"
#include "kit/modal/pos_modal_footer.h"
#include "kit/modal/show_pos_modal.h"
#include "kit/overlay/overlay_route.h"
#include "kit/text/text_block.h"
#include "kit/theme/app_text.h"
#include "kit/theme/colour_roles.h"
#include "kit/theme/display_scale.h"

#include <QPointer>
#include <QVBoxLayout>

namespace velora {

namespace {

// The height is given unscaled and goes through dpi here. The widget is returned without a parent,
// so the caller has to place it.
QWidget* stocktakeDialogGap(int height) {
    auto* space = new QWidget;
    space->setFixedHeight(dpi(height));
    return space;
}

// The start dialog's page and its two-step choice.
class StocktakeStartPage : public QWidget {
public:
    // Controls are made first and refresh runs last, because refresh writes to the scope, the
    // category field and the start button without checking them for null.
    StocktakeStartPage(OverlayRoute& route, QList<StocktakeCategoryChoice> categories)
        : m_route(&route), m_categories(std::move(categories)) {
        // True stands for the whole warehouse. The callback only records the choice; what the
        // dialog then shows is decided in refresh.
        m_scope = new ModalSegmented<bool>(true,
                                           {{true, QStringLiteral("كل المخزن"), PosIcon::box},
                                            {false, QStringLiteral("تصنيف واحد"), PosIcon::tag}},
                                           [this](bool whole) {
                                               m_whole = whole;
                                               refresh();
                                           });
        m_scope->setObjectName(QStringLiteral("stocktakeStartScope"));
        auto* scopeField = new ModalField(m_scope, QStringLiteral("النطاق"));

        m_categoryBox = new QWidget;
        m_categoryLayout = new QVBoxLayout(m_categoryBox);
        m_categoryLayout->setContentsMargins(0, 0, 0, 0);
        // With no categories m_chips stays null, and refresh has to check for that before it sets
        // a selection.
        if (m_categories.isEmpty()) {
            auto* none =
                new TextBlock(QStringLiteral("لا توجد تصنيفات."),
                              AppText::sans(12.5).withWeight(600).withColor(Roles::ink.soft));
            none->setObjectName(QStringLiteral("stocktakeStartNoCategories"));
            m_categoryLayout->addWidget(none);
        } else {
            QList<ModalChips<QString>::Item> items;
            for (const StocktakeCategoryChoice& c : m_categories)
                items.append({c.id, c.name});
            m_chips = new ModalChips<QString>(items, {}, [this](const QString& id) {
                // A second tap on the picked chip takes the pick back. Tapping A gives A, tapping
                // B moves the pick to B, and tapping B again leaves none.
                m_picked = m_picked == id ? std::nullopt : std::optional<QString>(id);
                refresh();
            });
            m_chips->setObjectName(QStringLiteral("stocktakeStartCategories"));
            m_categoryLayout->addWidget(m_chips);
        }
        m_categoryField = new ModalField(m_categoryBox, QStringLiteral("التصنيف"));
        m_categoryField->setObjectName(QStringLiteral("stocktakeStartCategoryField"));

        auto* note = new ModalNote(
            QStringLiteral("لا يتوقف البيع أثناء الجرد. يُثبَّت المتوقع لحظة إدخال عدّ المادة، فلا "
                           "يحوّل بيعٌ لاحق عدّاً صحيحاً إلى فرق. والنطاق يحدّد ما يظهر في قائمة "
                           "العدّ أثناء هذه الجلسة."),
            Tone::accent, PosIcon::alert);

        // Dismissing carries no value, so the caller's callback gets an empty optional rather than
        // a choice.
        m_cancel = new PosModalButton(
            QStringLiteral("إلغاء"),
            [this] {
                if (m_route)
                    m_route->dismiss();
            },
            Tone::plain);
        m_cancel->setObjectName(QStringLiteral("stocktakeStartCancel"));
        // Starts with an empty action. The refresh at the end of the constructor gives it one if
        // the first view allows a start.
        m_start =
            new PosModalButton(QStringLiteral("ابدأ الجرد"), {}, Tone::accent, PosIcon::check);
        m_start->setObjectName(QStringLiteral("stocktakeStartConfirm"));
        auto* footer = new PosModalFooter({m_start, m_cancel});

        PosModalOptions options;
        options.subtitle = QStringLiteral("اختر نطاق العدّ");
        options.size = PosModalSize::sm;
        auto* modal = new PosModal(
            QStringLiteral("جرد جديد"), PosIcon::box,
            {scopeField, stocktakeDialogGap(14), m_categoryField, stocktakeDialogGap(14), note},
            footer, options, this);
        modal->setObjectName(QStringLiteral("stocktakeStartDialog"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(modal);
        refresh();
    }

private:
    // Derives the whole dialog from m_categories, m_whole and m_picked, so the controls can't
    // drift apart. Must run after every change to the scope or the pick.
    void refresh() {
        const StocktakeStartView v = stocktake_view::startOf(m_categories, m_whole, m_picked);
        m_scope->setValue(v.whole);
        m_categoryField->setVisible(v.categoryShown);
        // The set holds one id or none, which keeps the chips to a single selection.
        if (m_chips) {
            QSet<QString> on;
            if (v.picked)
                on.insert(*v.picked);
            m_chips->setSelected(on);
        }
        m_start->setDefault(true);
        if (v.startEnabled) {
            // The whole warehouse is sent as an empty category, even if one was picked before.
            // Pick A, then switch the scope to the whole: m_picked still holds A, but the result
            // is empty.
            const std::optional<QString> result = v.whole ? std::nullopt : v.picked;
            // The result is captured by value, so the action is fixed to this view and has to be
            // replaced at each refresh. An action kept from an earlier pick would start the wrong
            // category.
            m_start->setAction([this, result] {
                if (m_route)
                    m_route->closeWith(StocktakeStartChoice{result});
            });
        } else {
            m_start->setAction({});
        }
    }

    // Becomes null when the route is destroyed, which is why the button actions test it before
    // use.
    QPointer<OverlayRoute> m_route;
    QList<StocktakeCategoryChoice> m_categories;
    bool m_whole = true;
    // Switching the scope leaves this as it is, so the earlier pick is still there on the way back
    // to a single category.
    std::optional<QString> m_picked;
    ModalSegmented<bool>* m_scope;
    QWidget* m_categoryBox;
    QVBoxLayout* m_categoryLayout;
    ModalField* m_categoryField;
    // Null when there are no categories to choose from.
    ModalChips<QString>* m_chips = nullptr;
    PosModalButton* m_start;
    PosModalButton* m_cancel;
};

// Builds the page from finished text in the view: nothing is summed or compared here. The button
// actions capture only the guarded route, so they don't depend on the view outliving this call.
QWidget* stocktakePostPage(OverlayRoute& route, const StocktakePostView& post) {
    QPointer<OverlayRoute> alive(&route);
    QList<QWidget*> body;
    auto* figures = new QWidget;
    auto* column = new QVBoxLayout(figures);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Adds one label and value row to the column. Calls must follow the order in which the rows
    // should appear.
    auto figure = [column](const char* name, const QString& label, const QString& value,
                           ModalKeyValueOptions options) {
        auto* kv = new ModalKeyValue(label, stocktakeBidi(value), options);
        kv->setObjectName(QString::fromLatin1(name));
        column->addWidget(kv);
    };
    ModalKeyValueOptions mono;
    mono.mono = true;
    figure("stocktakePostCounted", QStringLiteral("أسطر معدودة"), post.counted, mono);
    figure("stocktakePostVarying", QStringLiteral("أسطر بفروقات"), post.varying, mono);
    figure("stocktakePostPieces", QStringLiteral("صافي الوحدات"), post.netPieces, mono);
    // A copy, so the closing-row flag and the ink colour touch only the cost row and not the three
    // above it.
    ModalKeyValueOptions value = mono;
    value.last = true;
    value.color = stocktakeInk(post.valueTone);
    figure("stocktakePostValue", QStringLiteral("الأثر بالكلفة"), post.netValue, value);
    body.append(figures);
    // The warning and the gap above it are added together, so a count without the note leaves no
    // empty space.
    if (post.uncountedNote) {
        body.append(stocktakeDialogGap(12));
        auto* warn = new ModalNote(*post.uncountedNote, Tone::warn, PosIcon::alert);
        warn->setObjectName(QStringLiteral("stocktakePostUncounted"));
        body.append(warn);
    }
    body.append(stocktakeDialogGap(10));
    auto* info =
        new ModalNote(QStringLiteral("لا يمكن التراجع — تصحيح تسوية خاطئة يكون بجرد جديد."),
                      Tone::accent, PosIcon::alert);
    info->setObjectName(QStringLiteral("stocktakePostIrreversible"));
    body.append(info);

    auto* back = new PosModalButton(
        QStringLiteral("رجوع"),
        [alive] {
            // Going back closes with an explicit false, while a dismissed dialog yields an empty
            // optional. A caller has to treat both as a refusal.
            if (alive)
                alive->closeWith(false);
        },
        Tone::plain);
    back->setObjectName(QStringLiteral("stocktakePostBack"));
    auto* confirm = new PosModalButton(
        QStringLiteral("رحّل التسويات"),
        [alive] {
            if (alive)
                alive->closeWith(true);
        },
        Tone::warn, PosIcon::check);
    confirm->setObjectName(QStringLiteral("stocktakePostConfirm"));
    // Enter goes back: the post cannot be undone.
    back->setDefault(true);
    auto* footer = new PosModalFooter({confirm, back});

    PosModalOptions options;
    options.subtitle = post.subtitle;
    options.tone = Tone::warn;
    options.size = PosModalSize::sm;
    // The modal is a child of this page, so the returned widget owns the content laid out in it.
    auto* page = new QWidget;
    auto* modal = new PosModal(post.title, PosIcon::check, body, footer, options, page);
    modal->setObjectName(QStringLiteral("stocktakePostDialog"));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(modal);
    return page;
}

}  // namespace

// The list is copied into the builder, so the page doesn't rely on the caller's list staying
// alive. The type given to showPosModal matches the value the start button closes with.
OverlayRoute* showStocktakeStartDialog(
    QWidget* context, QList<StocktakeCategoryChoice> categories,
    std::function<void(std::optional<StocktakeStartChoice>)> onResult) {
    return showPosModal<StocktakeStartChoice>(
        context,
        [categories](OverlayRoute& route) -> QWidget* {
            return new StocktakeStartPage(route, categories);
        },
        std::move(onResult));
}

// The view is captured by value for the builder. The bool type matches what both buttons close
// with.
OverlayRoute* showStocktakePostDialog(QWidget* context, StocktakePostView post,
                                      std::function<void(std::optional<bool>)> onResult) {
    return showPosModal<bool>(
        context, [post](OverlayRoute& route) -> QWidget* { return stocktakePostPage(route, post); },
        std::move(onResult));
}

}  // namespace velora
