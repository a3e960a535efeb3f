/*
 * Builds the modal form for adding or editing a warehouse and opens it on an overlay route. The
 * page owns the widgets, while a view holder keeps the input and the derived state. Edits go to
 * the holder through its setters, and its changed signal brings a new state back to show(), which
 * updates the widgets in place. A finished save closes the route with the warehouse id, which is
 * the result the caller receives. The page remembers which notes and manager chips it last drew,
 * so an unchanged state rebuilds none of them.
 */
#include "features/inventory/presentation/warehouse_form.h"

#include "core/utils/async.h"
#include "features/inventory/application/warehouse_form_view.h"
#include "kit/layout/layout_clearing.h"
#include "kit/modal/modal_chips.h"
#include "kit/modal/modal_field.h"
#include "kit/modal/modal_note.h"
#include "kit/modal/modal_segmented.h"
#include "kit/modal/modal_text_field.h"
#include "kit/modal/pos_modal.h"
#include "kit/modal/pos_modal_button.h"
#include "kit/modal/pos_modal_footer.h"
#include "kit/modal/show_pos_modal.h"
#include "kit/overlay/overlay_route.h"
#include "kit/theme/display_scale.h"

#include <QBoxLayout>
#include <QLineEdit>
#include <QPointer>

namespace velora {

namespace {

// Makes a zero-margin box with a vertical layout and hands the layout back through the reference,
// so a caller can keep it and fill it later. The box has no parent yet, so the caller must put it
// into a widget that takes it over. The spacing goes through dpi(), so pass it unscaled.
QWidget* warehouseFormBox(QVBoxLayout*& layout, int spacing = 8) {
    auto* box = new QWidget;
    layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(dpi(spacing));
    return box;
}

class WarehouseFormPage : public QWidget {
public:
    // Each widget that show() touches has to exist before the first show() call at the end,
    // because show() uses their pointers without checking them.
    WarehouseFormPage(ProviderContainer& container, OverlayRoute& route,
                      std::optional<WarehouseSummary> initial)
        : m_route(&route) {
        setObjectName(QStringLiteral("warehouseForm"));
        m_holder = new WarehouseFormViewHolder(container, initial, this);
        // Read only here, to prefill the controls. After construction the page works from state()
        // alone.
        const WarehouseFormInput& in = m_holder->input();

        ModalTextFieldOptions nameOptions;
        nameOptions.hint = QStringLiteral("مخزن الفرع الثاني");
        nameOptions.icon = PosIcon::building;
        nameOptions.autofocus = true;
        // Enter in the name field starts the same save as the save button.
        nameOptions.onSubmitted = [this](const QString&) { runUnawaited(m_holder->save()); };
        m_name = new ModalTextField(nameOptions);
        m_name->setObjectName(QStringLiteral("warehouseName"));
        m_name->setText(in.name);
        QVBoxLayout* nameColumn = nullptr;
        auto* nameBox = warehouseFormBox(nameColumn);
        nameColumn->addWidget(m_name);
        // Stays empty until show() has a note about the name. Sitting in the name's own column,
        // the note appears directly under the input.
        m_nameNote = new QVBoxLayout;
        m_nameNote->setContentsMargins(0, 0, 0, 0);
        nameColumn->addLayout(m_nameNote);

        m_kind = new ModalSegmented<WarehouseKind>(
            in.kind,
            {{WarehouseKind::main, warehouse_kind::label(WarehouseKind::main), std::nullopt},
             {WarehouseKind::branch, warehouse_kind::label(WarehouseKind::branch), std::nullopt},
             {WarehouseKind::cold, warehouse_kind::label(WarehouseKind::cold), std::nullopt}},
            [this](WarehouseKind kind) { m_holder->setKind(kind); });
        m_kind->setObjectName(QStringLiteral("warehouseKind"));

        // Only an empty box for now: the chips come from the holder's state, so show() builds
        // them.
        auto* managersBox = warehouseFormBox(m_managers);

        ModalTextFieldOptions locationOptions;
        locationOptions.hint = QStringLiteral("الصيدلية — الطابق الأرضي");
        locationOptions.icon = PosIcon::pin;
        m_location = new ModalTextField(locationOptions);
        m_location->setObjectName(QStringLiteral("warehouseLocation"));
        m_location->setText(in.location);

        ModalTextFieldOptions capacityOptions;
        capacityOptions.hint = QStringLiteral("500");
        capacityOptions.suffix = QStringLiteral("وحدة");
        capacityOptions.mono = true;
        // The capacity is kept as text, not a number, because an empty field is a valid answer
        // meaning that no capacity is set.
        capacityOptions.keyboardType = Qt::ImhDigitsOnly;
        m_capacity = new ModalTextField(capacityOptions);
        m_capacity->setObjectName(QStringLiteral("warehouseCapacity"));
        m_capacity->setText(in.capacity);

        m_cooled = new ModalSegmented<bool>(in.cooled,
                                            {{false, QStringLiteral("عادي"), std::nullopt},
                                             {true, QStringLiteral("مبرّد"), std::nullopt}},
                                            [this](bool cooled) { m_holder->setCooled(cooled); });
        m_cooled->setObjectName(QStringLiteral("warehouseCooled"));
        m_coolField = new ModalField(
            m_cooled,
            {.label = QStringLiteral("مبرّد؟"),
             .help = QStringLiteral("يظهر تنبيه عند وضع مواد تحتاج تبريداً في مخزن غير مبرّد")});
        // Takes the place of the cooling choice when the state offers none. Both are in the modal
        // from the start, and show() keeps exactly one of them visible.
        m_coldNote =
            new ModalField(new ModalNote(QStringLiteral("غرفة التبريد مبرّدة دائماً — 2 إلى 8 °م."),
                                         Tone::accent, PosIcon::drop),
                           QStringLiteral("مبرّد؟"));
        m_coldNote->setObjectName(QStringLiteral("warehouseColdNote"));

        auto* failureBox = warehouseFormBox(m_failure);

        // Created without a label or an action. show() sets both, since they depend on whether a
        // save is running.
        m_save = new PosModalButton(QString(), {}, Tone::accent, PosIcon::check);
        m_save->setObjectName(QStringLiteral("warehouseSave"));
        m_cancel = new PosModalButton(QStringLiteral("إلغاء"), {}, Tone::plain);
        m_cancel->setObjectName(QStringLiteral("warehouseCancel"));

        PosModalOptions options;
        options.subtitle = QStringLiteral("مكان تُحفظ فيه الدفعات وتُصرف منه");
        options.size = PosModalSize::md;
        auto* modal = new PosModal(
            initial ? QStringLiteral("تعديل المخزن") : QStringLiteral("مخزن جديد"),
            PosIcon::building,
            {new ModalField(nameBox, {.label = QStringLiteral("اسم المخزن"), .required = true}),
             new ModalField(m_kind, QStringLiteral("النوع")),
             new ModalField(managersBox, {.label = QStringLiteral("المسؤول"),
                                          .help = QStringLiteral("يُختار من الموظفين — لا يُكتب")}),
             new ModalField(m_location, QStringLiteral("الموقع")),
             new ModalField(m_capacity,
                            {.label = QStringLiteral("السعة التقديرية"),
                             .help = QStringLiteral("اتركها فارغة إن لم تكن محددة — لا يُرسم "
                                                    "شريط امتلاء بدونها")}),
             m_coolField, m_coldNote, failureBox},
            new PosModalFooter({m_save, m_cancel}), options, this);
        modal->setObjectName(QStringLiteral("warehouseModal"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(modal);

        // Connected after the fields are prefilled, so the initial texts don't come back to the
        // holder as edits. These three texts flow one way: show() never writes them, so a state
        // change can't move the caret while the user types.
        connect(m_name->edit(), &QLineEdit::textChanged, this,
                [this](const QString& text) { m_holder->setName(text); });
        connect(m_location->edit(), &QLineEdit::textChanged, this,
                [this](const QString& text) { m_holder->setLocation(text); });
        connect(m_capacity->edit(), &QLineEdit::textChanged, this,
                [this](const QString& text) { m_holder->setCapacity(text); });
        // A save finishes asynchronously, so the route may be gone by then; the QPointer reads
        // null in that case and the close is skipped.
        m_holder->setOnSaved([this](const QString& id) {
            if (m_route)
                m_route->closeWith(id);
        });
        // A save in flight keeps the dialog open.
        route.addCloseGuard(this, [this] { return !m_holder->state().saving; });
        connect(m_holder, &StateHolderBase::changed, this, [this] { show(m_holder->state()); });
        // The signal reports only later changes, so the first state has to be drawn by hand.
        show(m_holder->state());
    }

private:
    // Brings the widgets in line with one state and may run after every change. Plain setters are
    // called each time, while notes and chips are rebuilt only when they differ from what was last
    // shown.
    void show(const WarehouseFormView& v) {
        // Written back because the holder owns these values.
        m_kind->setValue(v.kind);
        m_cooled->setValue(v.cooled);
        m_coolField->setVisible(v.coolingChoice);
        m_coldNote->setVisible(!v.coolingChoice);
        m_name->setError(v.nameError);
        // Both sides start as nullopt, matching the empty layout, so a first state without a note
        // does nothing. When a note goes from text to nullopt, the layout is cleared and nothing
        // is added.
        if (v.nameNote != m_shownNote) {
            m_shownNote = v.nameNote;
            clearLayout(m_nameNote);
            if (v.nameNote) {
                auto* note = new ModalNote(*v.nameNote, Tone::warn, PosIcon::alert);
                note->setObjectName(QStringLiteral("warehouseNameNote"));
                m_nameNote->addWidget(note);
            }
        }
        if (v.failure != m_shownFailure) {
            m_shownFailure = v.failure;
            clearLayout(m_failure);
            if (v.failure) {
                auto* note = new ModalNote(*v.failure, Tone::danger, PosIcon::alert);
                note->setObjectName(QStringLiteral("warehouseFailure"));
                m_failure->addWidget(note);
            }
        }
        if (v.managers != m_shownManagers) {
            QList<ModalChips<QString>::Item> items;
            QSet<QString> selected;
            for (const WarehouseManagerChip& chip : v.managers) {
                // The chip for no manager has no id and travels as an empty string, because the
                // chips are keyed by QString. The callback below turns an empty string back into
                // nullopt.
                items.append({chip.id.value_or(QString()), chip.label});
                if (chip.selected)
                    selected.insert(chip.id.value_or(QString()));
            }
            // Rebuilds only when there are no chips yet, or when their number or a label changed.
            // With three chips, moving the selection from the second to the third keeps the size
            // and labels, so only setSelected runs; a fourth chip makes 4 differ from 3 and
            // rebuilds. The size test must come before the label loop, which indexes
            // m_shownManagers by the new items' positions.
            if (!m_chips || items.size() != m_shownManagers.size() || [&] {
                    for (int i = 0; i < items.size(); ++i) {
                        if (m_shownManagers[i].label != items[i].label)
                            return true;
                    }
                    return false;
                }()) {
                clearLayout(m_managers);
                m_chips = new ModalChips<QString>(items, selected, [this](const QString& id) {
                    m_holder->setManager(id.isEmpty() ? std::nullopt : std::optional<QString>(id));
                });
                m_chips->setObjectName(QStringLiteral("warehouseManagers"));
                m_managers->addWidget(m_chips);
            } else {
                m_chips->setSelected(selected);
            }
            // Updated last, because the comparison above still needs the previous list.
            m_shownManagers = v.managers;
        }
        m_save->setLabel(v.saveLabel);
        m_save->setBusy(v.saving);
        // An empty action while saving keeps a second click from starting another save. The action
        // returns with the first state that is no longer saving.
        m_save->setAction(v.saving ? std::function<void()>() : std::function<void()>([this] {
            runUnawaited(m_holder->save());
        }));
        // Cancel loses its action during a save as well, in line with the close guard. It
        // dismisses the route without passing an id, unlike a finished save.
        m_cancel->setAction(v.saving ? std::function<void()>() : std::function<void()>([this] {
            if (m_route)
                m_route->dismiss();
        }));
    }

    QPointer<OverlayRoute> m_route;
    WarehouseFormViewHolder* m_holder;
    ModalTextField* m_name;
    QVBoxLayout* m_nameNote;
    ModalSegmented<WarehouseKind>* m_kind;
    QVBoxLayout* m_managers;
    // A QPointer, so chips destroyed along with their layout's contents read as null and not as a
    // dangling pointer.
    QPointer<ModalChips<QString>> m_chips;
    QList<WarehouseManagerChip> m_shownManagers;
    ModalTextField* m_location;
    ModalTextField* m_capacity;
    ModalSegmented<bool>* m_cooled;
    ModalField* m_coolField;
    ModalField* m_coldNote;
    QVBoxLayout* m_failure;
    std::optional<QString> m_shownNote;
    std::optional<QString> m_shownFailure;
    PosModalButton* m_save;
    PosModalButton* m_cancel;
};

}  // namespace

// With no initial warehouse the form opens for a new one, otherwise for editing the one given.
// onResult gets the saved warehouse's id when the save closes the route.
OverlayRoute* showWarehouseForm(QWidget* context, ProviderContainer& container,
                                std::optional<WarehouseSummary> initial,
                                std::function<void(std::optional<QString>)> onResult) {
    // The builder keeps a pointer to the container but its own copy of initial, so the container
    // must outlive the form, while the caller's warehouse need not.
    ProviderContainer* c = &container;
    return showPosModal<QString>(
        context,
        [c, initial](OverlayRoute& route) -> QWidget* {
            return new WarehouseFormPage(*c, route, initial);
        },
        std::move(onResult));
}

}  // namespace velora
