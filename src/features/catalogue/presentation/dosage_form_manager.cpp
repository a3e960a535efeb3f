/*
 * Edits the pharmacy's list of dosage forms in a modal, as a working copy that is written back in
 * one save. The page keeps the order and the visibility of the forms in its entry list, while the
 * typed names live only in the row widgets until a save joins the two. Moves, visibility taps and
 * a restore replace the entry list and then run the refresh that puts the rows in list order and
 * binds their buttons anew. The view holder supplies the counts, the busy flag and the failure
 * text, and its change signal redraws the page or, once the list is saved, closes the route with
 * true.
 */
#include "features/catalogue/presentation/dosage_form_manager.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include <map>

#include "core/providers/provider_container.h"
#include "core/session/permission_providers.h"
#include "features/catalogue/application/catalogue_admin_holders.h"
#include "features/catalogue/application/catalogue_admin_view.h"
#include "features/catalogue/application/catalogue_writes.h"
#include "kit/catalogue/form_glyph.h"
#include "kit/icon/ic.h"
#include "kit/layout/pos_layout.h"
#include "kit/modal/modal_note.h"
#include "kit/modal/modal_text_field.h"
#include "kit/modal/pos_modal.h"
#include "kit/modal/pos_modal_button.h"
#include "kit/modal/pos_modal_footer.h"
#include "kit/modal/show_pos_modal.h"
#include "kit/overlay/overlay_route.h"
#include "kit/page/page_icon_button.h"
#include "kit/text/text_block.h"
#include "kit/theme/app_text.h"
#include "kit/theme/colour_roles.h"
#include "kit/theme/display_scale.h"

namespace velora {

namespace {

// One form's row: its glyph, its name field, its product count and the up,
// down and visibility buttons. The row (and its name field) follows its form
// through moves.
class FormRow : public QWidget {
public:
    FormRow(DosageForm form, const QString& name, bool canEdit, QWidget* parent)
        : QWidget(parent), m_form(form) {
        setObjectName(QStringLiteral("formRow-") + dosage_form::wire(form));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(dpi(8));
        m_glyph = new FormGlyph(form, 20, T::brand, this);
        auto* tile = new QWidget(this);
        m_tile = tile;
        tile->setObjectName(QStringLiteral("formTile"));
        tile->setAttribute(Qt::WA_StyledBackground, true);
        tile->setFixedSize(dpSize(30, 30));
        // The glyph moves into the tile so that its position counts from the tile's corner: 30
        // less 20 leaves 10, so an offset of 5 centres it.
        m_glyph->setParent(tile);
        m_glyph->move(dpi(5), dpi(5));
        row->addWidget(tile);
        ModalTextFieldOptions options;
        // The form's standard label is the hint, so a row whose name is empty still tells which
        // form it is.
        options.hint = dosage_form::label(form);
        m_name = new ModalTextField(options, this);
        m_name->setObjectName(QStringLiteral("formName-") + dosage_form::wire(form));
        m_name->setText(name);
        m_name->edit()->setReadOnly(!canEdit);
        row->addWidget(m_name, 1);
        m_count = new TextBlock(QString(), AppText::mono(13), this);
        m_count->setObjectName(QStringLiteral("formCount"));
        // One fixed width for each row keeps the name fields equally wide, whatever number of
        // digits the count has.
        m_count->setFixedWidth(dpi(46));
        m_count->setLtr(true);
        // Its line's height, on the middle of the row with the name's text.
        row->addWidget(m_count, 0, Qt::AlignVCenter);
        // The three buttons start without an action. The page's refresh() binds them, because what
        // they may do depends on the row's current index.
        m_up = new PageIconButton(PosIcon::arrowUp, {}, QStringLiteral("أعلى"), false, this);
        m_down = new PageIconButton(PosIcon::arrowDown, {}, QStringLiteral("أسفل"), false, this);
        m_eye =
            new PageIconButton(PosIcon::eye, {}, QStringLiteral("إخفاء من القوائم"), false, this);
        m_up->setObjectName(QStringLiteral("formUp"));
        m_down->setObjectName(QStringLiteral("formDown"));
        m_eye->setObjectName(QStringLiteral("formVisibility"));
        row->addWidget(m_up);
        row->addWidget(m_down);
        row->addWidget(m_eye);
    }
    DosageForm form() const { return m_form; }
    QString name() const { return m_name->text(); }
    void setName(const QString& text) { m_name->setText(text); }
    PageIconButton* up() const { return m_up; }
    PageIconButton* down() const { return m_down; }
    PageIconButton* eye() const { return m_eye; }

    // Redraws what depends on visibility, count and screen width; the name field is left alone, so
    // unsaved typing survives a refresh. This overload hides QWidget::show() for callers that hold
    // a FormRow, and it does not make the row itself visible or hidden.
    void show(bool active, std::int64_t count, bool narrow) {
        // A hidden form's row is drawn at 55 %, its glyph grey on a grey tile.
        m_glyph->setColor(active ? T::brand : T::muted);
        m_tile->setStyleSheet(QStringLiteral("#formTile { background: %1; border-radius: %2px; }")
                                  .arg((active ? T::brandSoft : T::soft).name())
                                  .arg(dpi(8)));
        if (active) {
            // Qt deletes the installed effect here, so graphicsEffect() is null again and the next
            // hiding builds a new one. The test in the other branch keeps an already faded row
            // from getting a new effect at each refresh.
            setGraphicsEffect(nullptr);
        } else if (!graphicsEffect()) {
            auto* faded = new QGraphicsOpacityEffect(this);
            faded->setOpacity(0.55);
            setGraphicsEffect(faded);
        }
        m_eye->setIcon(active ? PosIcon::eye : PosIcon::eyeOff, active ? T::brand : T::muted);
        m_count->setVisible(!narrow);
        m_count->setText(QString::number(count));
        m_count->setStyle(AppText::mono(13).withColor(count == 0 ? T::muted : T::ink));
        // The texts name what a tap will do, not the present state: a shown form offers hiding, a
        // hidden one offers showing.
        m_eye->setToolTip(active ? QStringLiteral("إخفاء من القوائم")
                                 : QStringLiteral("إظهار في القوائم"));
        m_eye->setTip(m_eye->toolTip());
        m_active = active;
    }
    bool isActive() const { return m_active; }

private:
    // Fixed for the row's life, since the page finds the row by this form.
    DosageForm m_form;
    FormGlyph* m_glyph;
    QWidget* m_tile;
    ModalTextField* m_name;
    TextBlock* m_count;
    PageIconButton* m_up;
    PageIconButton* m_down;
    PageIconButton* m_eye;
    bool m_active = true;
};

// The page inside the modal. It owns the working list, and nothing is written until save() hands a
// complete list to the view holder.
class DosageFormManagerPage : public QWidget {
public:
    DosageFormManagerPage(ProviderContainer& container, OverlayRoute& route)
        : m_view(new DosageFormsViewHolder(container, this)), m_route(&route) {
        setObjectName(QStringLiteral("dosageFormManager"));
        // Read once at opening, as is the phone layout below, so a later change of the right or of
        // the window size does not alter an open dialog.
        m_canEdit = container.read(canProvider(Permission::manageProducts));
        m_entries = dosage_form::catalogue().entries();
        m_narrow = PosLayout::resolve(context()).isPhone();

        m_countNote = new TextBlock(QString(), AppText::sans(13).withColor(T::brandDeep));
        m_countNote->setObjectName(QStringLiteral("formCountNote"));
        auto* countBox = new QWidget;
        countBox->setObjectName(QStringLiteral("formCountBox"));
        countBox->setAttribute(Qt::WA_StyledBackground, true);
        countBox->setStyleSheet(
            QStringLiteral("#formCountBox { background: %1; border-radius: 12px; }")
                .arg(cssColour(Roles::accent.soft)));
        auto* countRow = new QHBoxLayout(countBox);
        countRow->setContentsMargins(dpi(12), dpi(10), dpi(12), dpi(10));
        countRow->setSpacing(dpi(8));
        countRow->addWidget(new Ic(PosIcon::alert, 16, T::brandDeep, countBox), 0, Qt::AlignTop);
        countRow->addWidget(m_countNote, 1);
        m_warning = new ModalNote(QStringLiteral("أبقِ شكلاً واحداً على الأقل معروضاً."), Tone::warn);
        m_warning->setObjectName(QStringLiteral("formNoneShown"));
        m_failure =
            new TextBlock(QString(), AppText::sans(13).withWeight(700).withColor(T::danger));
        m_failure->setObjectName(QStringLiteral("formSaveFailed"));
        auto* rows = new QWidget;
        m_rows = new QVBoxLayout(rows);
        m_rows->setContentsMargins(0, 0, 0, 0);
        m_rows->setSpacing(dpi(6));
        for (const FormEntry& entry : m_entries) {
            // An entry without a name of its own starts with an empty field, which shows the hint.
            // The rows are only created here; refresh() places them in the layout.
            auto* row = new FormRow(entry.form, entry.name.value_or(QString()), m_canEdit, rows);
            m_byForm[entry.form] = row;
        }
        // The notes and the rows, apart from each other.
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(dpi(10));
        if (!m_canEdit) {
            auto* ro = new ModalNote(catalogue_writes::refusedMessage(), Tone::warn);
            ro->setObjectName(QStringLiteral("formReadOnly"));
            column->addWidget(ro);
        }
        for (QWidget* part :
             {countBox, static_cast<QWidget*>(m_warning), static_cast<QWidget*>(m_failure), rows}) {
            column->addWidget(part);
        }
        QList<QWidget*> body{content};
        m_restore = new PosModalButton(
            m_narrow ? QStringLiteral("استعادة") : QStringLiteral("استعادة الافتراضي"), {},
            Tone::plain);
        m_restore->setObjectName(QStringLiteral("formRestore"));
        m_save = new PosModalButton(QStringLiteral("حفظ"), {}, Tone::accent, PosIcon::check);
        m_save->setObjectName(QStringLiteral("formSave"));
        auto* footer = new PosModalFooter({m_save, m_restore});
        PosModalOptions options;
        options.subtitle = QStringLiteral("ما تسمّيه صيدليتك، وبأي ترتيب، وما لا تريد عرضه");
        auto* modal = new PosModal(QStringLiteral("الأشكال الدوائية"), PosIcon::grid, body, footer,
                                   options, this);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(modal);
        // The holder reports the progress and the outcome of a save through this one signal. A
        // failed save takes the refresh branch, which shows the failure text and keeps the user's
        // edits.
        connect(m_view, &StateHolderBase::changed, this, [this] {
            if (m_view->state().saved)
                m_route->closeWith(true);
            else
                refresh();
        });
        // The first refresh must come last, because it uses the notes, the rows and both footer
        // buttons.
        refresh();
    }

private:
    QWidget* context() { return m_route; }

    std::int64_t countOf(DosageForm form) const { return m_view->countOf(form); }

    // Brings the whole page in line with the entry list and the holder's state. Each change of
    // either has to end here, because the button actions hold plain indexes that are stale once
    // the order changes.
    void refresh() {
        const bool busy = m_view->state().busy;
        m_failure->setText(m_view->state().failure);
        // Deleting a layout item does not delete its widget. The rows stay children of their
        // container with their text intact, and are added again below in the new order.
        while (m_rows->count() > 0)
            delete m_rows->takeAt(0);
        for (int i = 0; i < m_entries.size(); ++i) {
            const FormEntry& entry = m_entries[i];
            FormRow* row = m_byForm.at(entry.form);
            m_rows->addWidget(row);
            row->show(entry.active, countOf(entry.form), m_narrow);
            const bool editable = m_canEdit && !busy;
            // The first row gets no up action and the last no down action. With three entries,
            // index 1 has both, and moving it down calls move(1, 2); at index 2 the test 2 + 1 < 3
            // fails, so its down button gets an empty function.
            row->up()->setOnTap(editable && i > 0
                                    ? std::function<void()>([this, i] { move(i, i - 1); })
                                    : std::function<void()>());
            row->down()->setOnTap(editable && i + 1 < m_entries.size()
                                      ? std::function<void()>([this, i] { move(i, i + 1); })
                                      : std::function<void()>());
            row->eye()->setOnTap(editable ? std::function<void()>([this, i] { toggle(i); })
                                          : std::function<void()>());
            // A button with nothing to do shows a faint arrow.
            for (auto [button, icon] : {std::pair{row->up(), PosIcon::arrowUp},
                                        std::pair{row->down(), PosIcon::arrowDown}}) {
                // This must follow the setOnTap() calls above, as isActive() is asked about the
                // action just bound.
                button->setIcon(
                    icon, button->isActive() ? std::nullopt : std::optional<QColor>(T::thumbHover));
            }
        }
        m_countNote->setText(form_list::countNote(m_entries));
        m_warning->setVisible(m_noneShown);
        m_failure->setVisible(!m_failure->text().isEmpty());
        m_save->setBusy(busy);
        // Unlike the other buttons, this one keeps its action while a save runs; save() itself
        // returns early when the holder is busy.
        m_save->setAction(m_canEdit ? std::function<void()>([this] { save(); })
                                    : std::function<void()>());
        m_restore->setAction(m_canEdit && !busy ? std::function<void()>([this] { restore(); })
                                                : std::function<void()>());
    }

    // Any visibility change withdraws the warning about an empty list; the next save checks again.
    void toggle(int at) {
        m_entries = form_list::toggled(m_entries, at);
        m_noneShown = false;
        refresh();
    }
    // A move leaves the warning as it is, because a new order does not change how many forms are
    // shown.
    void move(int from, int to) {
        m_entries = form_list::moved(m_entries, from, to);
        refresh();
    }
    // Puts the default list in the working copy only; it still has to be saved, and closing the
    // dialog drops it.
    void restore() {
        m_entries = form_list::restored();
        // The names must be emptied in the rows too, since save() reads them from there and would
        // otherwise send the old ones back.
        for (auto& [form, row] : m_byForm)
            row->setName(QString());
        m_noneShown = false;
        refresh();
    }

    void save() {
        if (m_view->state().busy)
            return;
        QList<FormEntry> list;
        for (const FormEntry& entry : m_entries) {
            // The name is taken from the field, because the entry still holds the one from opening
            // or restoring. An emptied field is sent as an empty string, not as an absent name.
            FormEntry e = entry;
            const QString name = m_byForm.at(entry.form)->name();
            e.name = name;
            list.append(e);
        }
        // A list with no shown form is never sent. The flag makes refresh() show the warning, and
        // the dialog stays open for a correction.
        if (form_list::activeCount(list) == 0) {
            m_noneShown = true;
            refresh();
            return;
        }
        m_view->save(list);
    }

    DosageFormsViewHolder* m_view;
    OverlayRoute* m_route;
    bool m_canEdit = false;
    bool m_narrow = false;
    // Set by a refused save and not by hiding the last form, so the warning waits until the user
    // tries to save.
    bool m_noneShown = false;
    QList<FormEntry> m_entries;
    // Has one row for each form in the opening list. Lookups use at(), which throws for an unknown
    // form, so whatever replaces the entries must keep to the same forms.
    std::map<DosageForm, FormRow*> m_byForm;
    QVBoxLayout* m_rows;
    TextBlock* m_countNote;
    ModalNote* m_warning;
    TextBlock* m_failure;
    PosModalButton* m_restore;
    PosModalButton* m_save;
};

}  // namespace

OverlayRoute* showDosageFormManager(QWidget* context, ProviderContainer& container,
                                    std::function<void(std::optional<bool>)> onResult) {
    // Only the address is captured, so the container must still exist when the route builds its
    // page.
    ProviderContainer* c = &container;
    return showPosModal<bool>(
        context,
        [c](OverlayRoute& route) -> QWidget* { return new DosageFormManagerPage(*c, route); },
        std::move(onResult));
}

}  // namespace velora
