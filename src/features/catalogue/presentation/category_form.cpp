/*
 * Shows the dialog in which a category is created or edited, and hands the entered values to
 * CategoryFormViewHolder for saving. The page keeps the chosen colour and whether the empty-name
 * warning may appear; busy, taken, failure and the saved id come from the holder's state. Each
 * change of either side goes through refresh(), which sets the notes, swatches and buttons anew. A
 * finished save comes back as a change of the holder's state and closes the route with the saved
 * id.
 */
#include "features/catalogue/presentation/category_form.h"

#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>

#include "core/providers/provider_container.h"
#include "core/session/permission_providers.h"
#include "features/catalogue/application/catalogue_admin_holders.h"
#include "features/catalogue/application/catalogue_admin_view.h"
#include "features/catalogue/application/catalogue_writes.h"
#include "kit/controls/hover_button.h"
#include "kit/layout/flow_layout.h"
#include "kit/modal/modal_field.h"
#include "kit/modal/modal_note.h"
#include "kit/modal/modal_text_area.h"
#include "kit/modal/modal_text_field.h"
#include "kit/modal/pos_modal.h"
#include "kit/modal/pos_modal_button.h"
#include "kit/modal/pos_modal_footer.h"
#include "kit/modal/show_pos_modal.h"
#include "kit/overlay/overlay_route.h"
#include "kit/text/text_block.h"
#include "kit/theme/app_text.h"
#include "kit/theme/colour_roles.h"
#include "kit/theme/display_scale.h"

namespace velora {

namespace {

// One colour of the palette; ringed while chosen.
class Swatch : public HoverButton {
public:
    Swatch(QColor colour, std::function<void()> onTap, QWidget* parent)
        : HoverButton(std::move(onTap), parent), m_colour(std::move(colour)) {
        setFixedSize(dpSize(34, 34));
        setFocusRadius(9);
    }
    void setChosen(bool chosen) {
        m_chosen = chosen;
        update();
    }
    bool isChosen() const { return m_chosen; }
    QColor colour() const { return m_colour; }

protected:
    void paintButton(QPainter& p, const Look&) override {
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r(rect());
        // A chosen swatch keeps its size: the fill shrinks from an inset of 2 to one of 5, so a
        // gap stays visible between it and the ring. Without the larger inset the two would merge,
        // since they have the same colour.
        if (m_chosen) {
            p.setPen(QPen(m_colour, dp(2)));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(r.adjusted(1, 1, -1, -1), dp(9), dp(9));
        }
        p.setPen(Qt::NoPen);
        p.setBrush(m_colour);
        const qreal inset = m_chosen ? dp(5) : dp(2);
        p.drawRoundedRect(r.adjusted(inset, inset, -inset, -inset), dp(7), dp(7));
    }

private:
    QColor m_colour;
    bool m_chosen = false;
};

class CategoryFormPage : public QWidget {
public:
    CategoryFormPage(ProviderContainer& container, std::optional<CategorySummary> initial,
                     OverlayRoute& route)
        : m_view(new CategoryFormViewHolder(container, this)),
          m_initial(std::move(initial)),
          m_route(&route) {
        setObjectName(QStringLiteral("categoryForm"));
        // Read once when the form opens and not listened to, so a change of the permission doesn't
        // alter a form that is already open.
        m_canEdit = container.read(canProvider(Permission::manageProducts));
        // Must be set before refresh(), which compares the swatches with it.
        m_colour = initialColour();

        ModalTextFieldOptions nameOptions;
        nameOptions.hint = QStringLiteral("مضادات حيوية");
        nameOptions.icon = PosIcon::tag;
        nameOptions.autofocus = true;
        nameOptions.onSubmitted = [this](const QString&) {
            if (!m_view->state().busy)
                save();
        };
        m_name = new ModalTextField(nameOptions);
        m_name->setObjectName(QStringLiteral("categoryName"));
        // The text is set before textChanged is connected, so filling in the existing name doesn't
        // count as an edit by the user.
        m_name->setText(m_initial ? m_initial->name : QString());
        m_name->edit()->setReadOnly(!m_canEdit);
        connect(m_name->edit(), &QLineEdit::textChanged, this, [this] {
            m_view->nameEdited();
            refresh();
        });
        ModalFieldOptions nameField;
        nameField.label = QStringLiteral("اسم التصنيف");
        nameField.required = true;
        auto* nameBox = new ModalField(m_name, nameField);

        m_emptyNote = new ModalNote(QStringLiteral("اكتب اسماً للتصنيف قبل الحفظ."), Tone::warn);
        m_emptyNote->setObjectName(QStringLiteral("categoryNameEmpty"));
        m_takenNote =
            new ModalNote(QStringLiteral("يوجد تصنيف بهذا الاسم. اختر اسماً مختلفاً."), Tone::warn);
        m_takenNote->setObjectName(QStringLiteral("categoryNameTaken"));
        m_failNote =
            new TextBlock(QString(), AppText::sans(13).withWeight(700).withColor(T::danger));
        m_failNote->setObjectName(QStringLiteral("categorySaveFailed"));

        auto* swatches = new QWidget;
        swatches->setObjectName(QStringLiteral("categorySwatches"));
        auto* flow = new FlowLayout(swatches, 7, 7);
        flow->setContentsMargins(0, 0, 0, 0);
        for (const QColor& c : category_look::palette()) {
            auto* swatch = new Swatch(c, {}, swatches);
            // Without the right to edit, a swatch keeps its empty action; the current colour is
            // still ringed.
            if (m_canEdit) {
                swatch->setOnTap([this, c] {
                    m_colour = c;
                    refresh();
                });
            }
            m_swatches.append(swatch);
            flow->addWidget(swatch);
        }
        ModalFieldOptions colourField;
        colourField.label = QStringLiteral("لون التصنيف");
        colourField.help = QStringLiteral("يظهر على شريط التصنيف وفي قائمة المواد");
        auto* colourBox = new ModalField(swatches, colourField);

        m_note = new ModalTextArea(QStringLiteral("تصرف بوصفة طبية…"), 2);
        m_note->setObjectName(QStringLiteral("categoryNote"));
        m_note->setText(m_initial ? m_initial->note.value_or(QString()) : QString());
        m_note->edit()->setReadOnly(!m_canEdit);
        auto* noteBox = new ModalField(m_note, QStringLiteral("ملاحظة"));

        // The three notes are in the body from the start and are only shown or hidden by
        // refresh(), so no widgets are added or removed while the form is open.
        QList<QWidget*> body{nameBox, m_emptyNote, m_takenNote, m_failNote, colourBox, noteBox};
        if (!m_canEdit) {
            auto* ro = new ModalNote(catalogue_writes::refusedMessage(), Tone::warn);
            ro->setObjectName(QStringLiteral("categoryReadOnly"));
            body.prepend(ro);
        }

        m_cancel = new PosModalButton(
            QStringLiteral("إلغاء"), [this] { m_route->dismiss(); }, Tone::plain);
        m_cancel->setObjectName(QStringLiteral("categoryCancel"));
        m_save = new PosModalButton(
            m_initial ? QStringLiteral("حفظ التعديل") : QStringLiteral("إضافة التصنيف"),
            m_canEdit ? std::function<void()>([this] { save(); }) : std::function<void()>(),
            Tone::accent, PosIcon::check);
        m_save->setObjectName(QStringLiteral("categorySave"));
        auto* footer = new PosModalFooter({m_save, m_cancel});

        PosModalOptions options;
        options.subtitle = QStringLiteral("يجمع المواد حسب نوعها الدوائي");
        options.size = PosModalSize::md;
        auto* modal =
            new PosModal(m_initial ? QStringLiteral("تعديل التصنيف") : QStringLiteral("تصنيف جديد"),
                         PosIcon::tag, body, footer, options, this);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(modal);
        connect(m_view, &StateHolderBase::changed, this, [this] { saved(m_view->state()); });
        // The notes exist but have not been hidden yet; this first call hides those that don't
        // apply and rings the current colour.
        refresh();
    }

private:
    // Falls back to the first palette colour for a new category and for a stored colour that can't
    // be read. A readable colour outside the palette is kept: no swatch is ringed, and saving
    // writes it back unless another one is tapped.
    QColor initialColour() const {
        const auto read = category_look::readHex(m_initial ? m_initial->colorHex : std::nullopt);
        return read.value_or(category_look::palette().first());
    }

    bool valid() const { return !m_name->text().trimmed().isEmpty(); }

    void saved(const CategoryFormState& state) {
        // Once there is an id the route is closing, so the rest of the form isn't refreshed any
        // more.
        if (state.savedId) {
            m_route->closeWith(*state.savedId);
            return;
        }
        if (!state.failure.isEmpty())
            m_failNote->setText(state.failure);
        refresh();
    }

    void refresh() {
        const CategoryFormState& state = m_view->state();
        // The warning waits for a first attempt to save with an empty name. After that it follows
        // the text: it goes away when a name is typed and returns when the name is cleared.
        const bool emptyShown = m_errorsShown && !valid();
        m_name->setError(emptyShown);
        m_emptyNote->setVisible(emptyShown);
        m_takenNote->setVisible(state.taken);
        m_failNote->setVisible(!state.failure.isEmpty());
        // Comparing rgba() values leaves out how a QColor is stored internally, which its own ==
        // operator would take into account.
        for (auto* swatch : m_swatches)
            swatch->setChosen(swatch->colour().rgba() == m_colour.rgba());
        m_save->setBusy(state.busy);
        // Cancel loses its action while a save is running, so it can't close the form before the
        // outcome is known, and gets it back on the first refresh after that.
        m_cancel->setAction(state.busy ? std::function<void()>()
                                       : std::function<void()>([this] { m_route->dismiss(); }));
    }

    void save() {
        // A second call during a running save is ignored, so one entry isn't written twice.
        if (m_view->state().busy)
            return;
        if (!valid()) {
            m_errorsShown = true;
            refresh();
            return;
        }
        // No id means a new category, an id means a change to that one. The name is trimmed just
        // as valid() tests it, and a note of blanks only is passed on as no note. The call returns
        // nothing here; the outcome arrives in saved().
        catalogue_writes::CategoryDraft draft;
        draft.id = m_initial ? std::optional(m_initial->id) : std::nullopt;
        draft.name = m_name->text().trimmed();
        draft.colorHex = category_look::hexOf(m_colour);
        const QString note = m_note->text().trimmed();
        draft.note = note.isEmpty() ? std::nullopt : std::optional(note);
        m_view->save(std::move(draft));
    }

    CategoryFormViewHolder* m_view;
    std::optional<CategorySummary> m_initial;
    OverlayRoute* m_route;
    bool m_canEdit = false;
    QColor m_colour;
    bool m_errorsShown = false;
    ModalTextField* m_name;
    ModalTextArea* m_note;
    ModalNote* m_emptyNote;
    ModalNote* m_takenNote;
    TextBlock* m_failNote;
    QList<Swatch*> m_swatches;
    PosModalButton* m_cancel;
    PosModalButton* m_save;
};

}  // namespace

OverlayRoute* showCategoryForm(QWidget* context, ProviderContainer& container,
                               std::optional<CategorySummary> initial,
                               std::function<void(std::optional<QString>)> onResult) {
    // The factory below is stored as a function object, so it captures a pointer to the container
    // and a copy of `initial` instead of references to these parameters. The container itself must
    // outlive the dialog.
    ProviderContainer* c = &container;
    return showPosModal<QString>(
        context,
        [c, initial](OverlayRoute& route) -> QWidget* {
            return new CategoryFormPage(*c, initial, route);
        },
        std::move(onResult));
}

}  // namespace velora
