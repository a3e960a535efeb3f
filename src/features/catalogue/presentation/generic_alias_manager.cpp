/*
 * Lists generic names with their short aliases in a modal and lets a user with the right add or
 * remove them. There is no save step: each add or remove goes straight to the writes object, and
 * the page never edits the alias list itself. New rows come from the sources holder when its
 * aliases or the right change, while the added and refused signals clear or mark the row
 * concerned. Each refresh destroys and rebuilds the rows, but the input fields are kept by key, so
 * half-typed text outlives searches and redraws.
 */
#include "features/catalogue/presentation/generic_alias_manager.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <map>

#include "core/providers/provider_container.h"
#include "domain/common/iqd.h"
#include "features/catalogue/application/catalogue_admin_holders.h"
#include "features/catalogue/application/catalogue_admin_view.h"
#include "features/catalogue/application/catalogue_writes.h"
#include "kit/controls/hover_button.h"
#include "kit/icon/ic.h"
#include "kit/layout/flow_layout.h"
#include "kit/modal/modal_note.h"
#include "kit/modal/modal_text_field.h"
#include "kit/modal/pos_modal.h"
#include "kit/modal/pos_modal_button.h"
#include "kit/modal/pos_modal_footer.h"
#include "kit/modal/show_pos_modal.h"
#include "kit/overlay/overlay_route.h"
#include "kit/text/shaped_text.h"
#include "kit/text/text_block.h"
#include "kit/theme/app_text.h"
#include "kit/theme/colour_roles.h"
#include "kit/theme/display_scale.h"

namespace velora {

namespace {

// One alias as a pill, with a small close button when it may be removed.
class AliasChip : public QWidget {
public:
    AliasChip(const QString& alias, std::function<void()> onRemove, QWidget* parent)
        : QWidget(parent) {
        setObjectName(QStringLiteral("aliasChip"));
        setAttribute(Qt::WA_StyledBackground, true);
        setStyleSheet(QStringLiteral("#aliasChip { background: %1; border-radius: 13px; }")
                          .arg(cssColour(Roles::accent.soft)));
        auto* row = new QHBoxLayout(this);
        // The side margin shrinks from 10 to 4 when a close button follows, as the button brings
        // its own space around the cross. The callback has to be tested here, before it is moved
        // into the button below.
        row->setContentsMargins(dpi(10), dpi(3), dpi(onRemove ? 4 : 10), dpi(3));
        row->setSpacing(dpi(4));
        auto* text =
            new TextBlock(alias, AppText::sans(12.5).withWeight(700).withColor(T::brandDeep), this);
        text->setLtr(true);
        text->setSingleLine(true);
        row->addWidget(text);
        if (onRemove) {
            auto* close = new HoverButton(std::move(onRemove), this);
            close->setObjectName(QStringLiteral("aliasRemove"));
            close->setFixedSize(dpSize(18, 18));
            close->setPainter([](QPainter& p, const QRectF& r, const HoverButton::Look& look) {
                // The inset of 3 on each side leaves a 12-pixel cross in an 18-pixel button, so
                // the area to click is larger than the drawing.
                Ic::paint(p, r.adjusted(3, 3, -3, -3), PosIcon::close,
                          look.hovered ? T::brand : T::muted, 2);
            });
            row->addWidget(close);
        }
    }
};

// The page inside the modal. It redraws from the holder's state and keeps for itself only the
// search text, the input fields and the last refusal.
class AliasManagerPage : public QWidget {
public:
    AliasManagerPage(ProviderContainer& container, OverlayRoute& route)
        : m_sources(new CatalogueAdminHolder(container, this)),
          m_writes(new AliasWrites(container, this)),
          m_route(&route) {
        setObjectName(QStringLiteral("genericAliasManager"));
        auto* intro = new ModalNote(
            QStringLiteral("اسم مختصر على الاسم العلمي يجد كل مادة تحمله، من أي شركة — GS على "
                           "Glucose Saline يجد المحاليل كلها. للبحث فقط: لا يجعل مادتين مادة "
                           "واحدة، والبيع يبقى للمادة التي تختارها."),
            Tone::accent);
        m_readOnly = new ModalNote(catalogue_writes::refusedMessage(), Tone::warn);
        m_readOnly->setObjectName(QStringLiteral("aliasReadOnly"));
        ModalTextFieldOptions searchOptions;
        searchOptions.hint = QStringLiteral("ابحث عن اسم علمي أو اسم مختصر…");
        searchOptions.icon = PosIcon::search;
        m_search = new ModalTextField(searchOptions);
        m_search->setObjectName(QStringLiteral("aliasSearch"));
        // Each keystroke rebuilds the rows. The search field stands outside the rebuilt list, so
        // it keeps its focus and cursor.
        connect(m_search->edit(), &QLineEdit::textChanged, this, [this] { refresh(); });
        auto* list = new QWidget;
        m_list = new QVBoxLayout(list);
        m_list->setContentsMargins(0, 0, 0, 0);
        m_list->setSpacing(dpi(8));
        // Closing only dismisses the route, as there are no pending changes to keep or to drop.
        auto* close = new PosModalButton(
            QStringLiteral("إغلاق"), [this] { m_route->dismiss(); }, Tone::plain);
        close->setObjectName(QStringLiteral("aliasClose"));
        auto* footer = new PosModalFooter({close});
        PosModalOptions options;
        options.subtitle = QStringLiteral("ما يكتبه الصيدلي بدل الاسم العلمي");
        auto* modal = new PosModal(QStringLiteral("الأسماء المختصرة"), PosIcon::search,
                                   {intro, m_readOnly, m_search, list}, footer, options, this);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(modal);
        // Only the aliases and the right redraw the rows.
        connect(m_sources, &StateHolderBase::changed, this, [this] {
            const CatalogueAdminSources& s = m_sources->state();
            // A rebuild hides the inputs and gives them another parent, which takes the focus from
            // one being typed in. Comparing with what was last drawn avoids that for unrelated
            // changes.
            if (s.aliases != m_shownAliases || s.mayManage != m_shownMayManage)
                refresh();
        });
        connect(m_writes, &AliasWrites::added, this, [this](const QString& key) {
            // Only the field of the alias just added is emptied; text waiting in other rows stays.
            // The lookup does not use box(), which would create a missing field.
            auto it = m_boxes.find(key);
            if (it != m_boxes.end())
                it->second->setText(QString());
            // Drops the shown refusal even if it belonged to another row.
            m_error.reset();
            refresh();
        });
        connect(m_writes, &AliasWrites::refused, this,
                [this](const QString& key, const QString& message) {
                    // Only the latest refusal is kept, so a new one replaces the message under
                    // another row. The input is not emptied, which lets the user correct the text.
                    m_error = std::pair(key, message);
                    refresh();
                });
        refresh();
    }

private:
    // Returns the one input that belongs to this key, creating it hidden under the page at first
    // use. Later calls ignore the entry and give back the same field with its text.
    ModalTextField* box(const QString& key, const GenericAliases& entry) {
        auto it = m_boxes.find(key);
        if (it != m_boxes.end())
            return it->second;
        ModalTextFieldOptions options;
        options.hint = QStringLiteral("اسم مختصر جديد، مثل GS");
        // The captured entry is the one from the field's creation and its alias list may grow old.
        // That does no harm, because add() uses only its generic name.
        options.onSubmitted = [this, entry](const QString&) { add(entry); };
        auto* field = new ModalTextField(options, this);
        field->setObjectName(QStringLiteral("aliasInput"));
        field->hide();
        m_boxes.emplace(key, field);
        return field;
    }

    // Rebuilds the list from the holder's current state. The snapshot is taken first, so that the
    // change handler compares later states with exactly what is drawn here. Both early returns
    // leave the inputs parked and hidden on the page.
    void refresh() {
        m_shownAliases = m_sources->state().aliases;
        m_shownMayManage = m_sources->state().mayManage;
        const bool canEdit = m_shownMayManage;
        m_readOnly->setVisible(!canEdit);
        // The inputs outlive their rows: park them before the rows go.
        for (auto& [key, field] : m_boxes) {
            field->hide();
            field->setParent(this);
        }
        // takeAt() gives null once the layout is empty, which ends the loop. A layout item does
        // not own its widget, so both are deleted; the widget takes its card, chips and buttons
        // with it.
        while (auto* item = m_list->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        const auto all = m_shownAliases;
        const TextStyle muted = AppText::sans(13).withColor(T::muted);
        // Tested before the search, so that a pharmacy without generic names is told to add one,
        // even when a search text is present.
        if (all.isEmpty()) {
            m_list->addWidget(
                new TextBlock(QStringLiteral("لا توجد مواد تحمل اسماً علمياً بعد. "
                                             "أضف الاسم العلمي في بطاقة المادة أولاً."),
                              muted));
            return;
        }
        const AliasListing listing = aliasListing(all, m_search->text());
        if (listing.shown.isEmpty()) {
            m_list->addWidget(
                new TextBlock(QStringLiteral("لا يوجد اسم علمي يطابق البحث."), muted));
            return;
        }
        for (const GenericAliases& entry : listing.shown)
            m_list->addWidget(row(entry, canEdit));
        if (!listing.moreLine().isEmpty()) {
            auto* more = new TextBlock(listing.moreLine(), AppText::sans(12).withColor(T::muted));
            more->setObjectName(QStringLiteral("aliasMore"));
            m_list->addWidget(more);
        }
    }

    // Builds one card for a generic name: the name with its product count, the alias chips if
    // there are any, the input line for those who may edit, and the refusal if it concerns this
    // key.
    QWidget* row(const GenericAliases& entry, bool canEdit) {
        const QString key = GenericAliases::keyOf(entry.generic);
        auto* card = new QWidget;
        card->setObjectName(QStringLiteral("genericRow"));
        card->setAttribute(Qt::WA_StyledBackground, true);
        card->setStyleSheet(
            QStringLiteral(
                "#genericRow { background: %1; border: 1px solid %2; border-radius: 12px; }")
                .arg(cssColour(Roles::surface.base), cssColour(Roles::surface.strong)));
        auto* column = new QVBoxLayout(card);
        column->setContentsMargins(dpi(12), dpi(10), dpi(12), dpi(10));
        column->setSpacing(dpi(8));
        auto* head = new QHBoxLayout;
        auto* name = new TextBlock(entry.generic, AppText::sans(14).withWeight(700), card);
        name->setLtr(true);
        name->setSingleLine(true);
        name->setAlign(TextBlock::Align::end);
        head->addWidget(name, 1);
        head->addWidget(new TextBlock(Iqd::format(entry.productCount) + QStringLiteral(" مادة"),
                                      AppText::sans(12).withColor(T::muted), card));
        column->addLayout(head);
        if (!entry.aliases.isEmpty()) {
            auto* chips = new QWidget(card);
            auto* flow = new FlowLayout(chips, 6, 6);
            flow->setContentsMargins(0, 0, 0, 0);
            for (const QString& alias : entry.aliases) {
                // Left empty without the right, and the chip then has no close button.
                std::function<void()> onRemove;
                if (canEdit)
                    onRemove = [this, alias, entry] { remove(entry, alias); };
                flow->addWidget(new AliasChip(alias, onRemove, chips));
            }
            column->addWidget(chips);
        }
        if (canEdit) {
            auto* line = new QHBoxLayout;
            ModalTextField* input = box(key, entry);
            // setParent() hides a widget, so show() has to come after it. The card owns the input
            // only until the next refresh takes it back.
            input->setParent(card);
            input->setError(m_error && m_error->first == key);
            input->show();
            line->addWidget(input, 1);
            auto* addButton = new PosModalButton(
                QStringLiteral("إضافة"), [this, entry] { add(entry); }, Tone::plain, PosIcon::plus);
            addButton->setObjectName(QStringLiteral("aliasAdd"));
            line->addWidget(addButton);
            column->addLayout(line);
        }
        // This stands outside the editing block, so the message stays readable if the right is
        // withdrawn after a refusal.
        if (m_error && m_error->first == key) {
            auto* error = new TextBlock(
                m_error->second, AppText::sans(12.5).withWeight(700).withColor(T::danger), card);
            error->setObjectName(QStringLiteral("aliasError"));
            column->addWidget(error);
        }
        return card;
    }

    // Serves both the button and the field's submit, and passes the text on as typed. The key goes
    // along so that the added or refused signal can find the row again.
    void add(const GenericAliases& entry) {
        const QString key = GenericAliases::keyOf(entry.generic);
        m_writes->add(key, entry.generic, box(key, entry)->text());
    }

    // The chip is not taken away here; it goes when the holder reports an alias list without it.
    void remove(const GenericAliases& entry, const QString& alias) {
        m_writes->remove(alias, entry.generic);
    }

    CatalogueAdminHolder* m_sources;
    AliasWrites* m_writes;
    OverlayRoute* m_route;
    // This and the flag below record what the rows were last drawn from; only refresh() sets them.
    QList<GenericAliases> m_shownAliases;
    bool m_shownMayManage = false;
    ModalNote* m_readOnly;
    ModalTextField* m_search;
    QVBoxLayout* m_list;
    // Fields are added at first use and never removed while the page lives. A field filtered out
    // with "GS" typed in it still holds "GS" when its row returns. The pointers stay valid only
    // because refresh() moves the fields out of the cards before deleting those.
    std::map<QString, ModalTextField*> m_boxes;
    // The row's key and the message to show under it; empty when there is no refusal to show.
    std::optional<std::pair<QString, QString>> m_error;
};

}  // namespace

OverlayRoute* showGenericAliasManager(QWidget* context, ProviderContainer& container,
                                      std::function<void()> onClosed) {
    // The page is built from this pointer, so the container must still exist when the route calls
    // the builder.
    ProviderContainer* c = &container;
    return showPosModal<bool>(
        context, [c](OverlayRoute& route) -> QWidget* { return new AliasManagerPage(*c, route); },
        [onClosed](std::optional<bool>) {
            // The modal's result is ignored, since changes were written as they were made. The
            // callback may be empty, and calling an empty std::function would throw.
            if (onClosed)
                onClosed();
        });
}

}  // namespace velora
