/*
 * Builds three expense dialogs as pages hosted by an overlay route. Each page owns a view holder:
 * the inputs write into the holder, its changed signal leads to show(), and show() updates the
 * parts that depend on the state. The new-expense and reverse pages close their route with a draft
 * or a reason and leave the writing to the caller, while the categories page acts through its
 * holder at once and returns no result. Each constructor ends with a call to show(), because
 * connecting to the signal doesn't draw the starting state.
 */
#include "features/expenses/presentation/expense_dialogs.h"

#include "core/utils/async.h"
#include "features/expenses/application/expense_categories_view.h"
#include "features/expenses/application/reverse_expense_view.h"
#include "kit/controls/hover_button.h"
#include "kit/icon/ic.h"
#include "kit/layout/layout_clearing.h"
#include "kit/modal/modal_chips.h"
#include "kit/modal/modal_field.h"
#include "kit/modal/modal_key_value.h"
#include "kit/modal/modal_note.h"
#include "kit/modal/modal_text_area.h"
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

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace velora {

namespace {

QWidget* expenseDialogGap(int height) {
    auto* space = new QWidget;
    space->setFixedHeight(dpi(height));
    return space;
}

// Adding the modal to the page's layout also makes it the page's child, so it is destroyed with
// the page.
void expenseDialogFill(QWidget* page, PosModal* modal) {
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(modal);
}

// The new-expense dialog's page.
class ExpenseDialogPage : public QWidget {
public:
    ExpenseDialogPage(ProviderContainer& container, const std::vector<ExpenseCategory>& categories,
                      OverlayRoute& route)
        : m_route(&route) {
        m_view = new ExpenseDialogViewHolder(container, categories, this);
        const ExpenseDialogView& first = m_view->state();

        ModalTextFieldOptions amountOptions;
        amountOptions.hint = QStringLiteral("0");
        amountOptions.icon = PosIcon::wallet;
        amountOptions.suffix = QStringLiteral("د.ع");
        amountOptions.mono = true;
        amountOptions.ltr = true;
        amountOptions.grouped = true;
        amountOptions.keyboardType = Qt::ImhDigitsOnly;
        amountOptions.autofocus = true;
        // Submitting the amount takes the same path as the confirm button, so without a complete
        // draft the dialog stays open.
        amountOptions.onSubmitted = [this](const QString&) { confirm(); };
        m_amount = new ModalTextField(amountOptions);
        m_amount->setObjectName(QStringLiteral("expenseAmount"));
        ModalFieldOptions amountField;
        amountField.label = QStringLiteral("المبلغ");
        amountField.required = true;

        QList<ModalChips<QString>::Item> items;
        for (const ExpenseDialogChip& chip : first.chips)
            items.append({chip.id, chip.label});
        QSet<QString> selected;
        if (first.selectedId)
            selected.insert(*first.selectedId);
        QWidget* categoryBody = nullptr;
        ModalFieldOptions categoryField;
        categoryField.label = QStringLiteral("الفئة");
        if (first.noCategories) {
            // The field still gets a body when there are no categories: a widget of zero height,
            // so that just the label and the help show. m_chips stays null in this case, which
            // show() checks.
            categoryBody = new QWidget;
            categoryBody->setFixedHeight(0);
            categoryField.help =
                QStringLiteral("لا توجد فئات بعد — أضِفها من «الفئات» في أعلى الصفحة");
        } else {
            // A tap goes to the holder, which decides what is selected; the chips get the
            // selection back through show().
            m_chips = new ModalChips<QString>(items, selected,
                                              [this](QString id) { m_view->tapChip(id); });
            m_chips->setObjectName(QStringLiteral("expenseCategoryChips"));
            categoryBody = m_chips;
        }
        auto* category = new ModalField(categoryBody, categoryField);
        category->setObjectName(QStringLiteral("expenseCategoryField"));

        m_memo = new ModalTextArea(QStringLiteral("أجرة توصيل طلبية…"), 3);
        m_memo->setObjectName(QStringLiteral("expenseMemo"));
        ModalFieldOptions memoField;
        memoField.label = QStringLiteral("ملاحظة");
        memoField.help = QStringLiteral("اختيارية — تظهر في كشف المصاريف");

        // An empty slot for the date note, so that show() can replace the note without rebuilding
        // the modal.
        auto* noteBox = new QWidget;
        m_note = new QVBoxLayout(noteBox);
        m_note->setContentsMargins(0, 0, 0, 0);

        m_cancel = new PosModalButton(
            QStringLiteral("إلغاء"),
            [this] {
                if (m_route)
                    m_route->dismiss();
            },
            Tone::plain);
        m_cancel->setObjectName(QStringLiteral("expenseCancel"));
        // Starts without an action; show() gives it one while the view allows confirming and takes
        // it away otherwise.
        m_confirm =
            new PosModalButton(QStringLiteral("تسجيل المصروف"), {}, Tone::accent, PosIcon::check);
        m_confirm->setObjectName(QStringLiteral("expenseConfirm"));
        m_confirm->setDefault(true);

        PosModalOptions options;
        options.subtitle = QStringLiteral("يخرج من درج الصندوق ويظهر في تقرير Z");
        options.tone = Tone::accent;
        options.size = PosModalSize::sm;
        auto* modal =
            new PosModal(QStringLiteral("مصروف جديد"), PosIcon::wallet,
                         {new ModalField(m_amount, amountField), expenseDialogGap(14), category,
                          expenseDialogGap(14), new ModalField(m_memo, memoField),
                          expenseDialogGap(12), noteBox},
                         new PosModalFooter({m_confirm, m_cancel}), options);
        modal->setObjectName(QStringLiteral("expenseDialog"));
        expenseDialogFill(this, modal);

        connect(m_amount->edit(), &QLineEdit::textChanged, this,
                [this](const QString& text) { m_view->setAmountText(text); });
        // QPlainTextEdit::textChanged carries no text, unlike the line edit's signal, so the memo
        // is read back from the field.
        connect(m_memo->edit(), &QPlainTextEdit::textChanged, this,
                [this] { m_view->setMemo(m_memo->text()); });
        connect(m_view, &StateHolderBase::changed, this, [this] { show(m_view->state()); });
        show(first);
    }

private:
    // Runs on each change of the view, typing included. It doesn't write the amount or the memo
    // back into the fields, so the caret isn't disturbed by the person's own edits.
    void show(const ExpenseDialogView& view) {
        m_amount->setError(view.amountError);
        if (m_chips) {
            QSet<QString> selected;
            if (view.selectedId)
                selected.insert(*view.selectedId);
            m_chips->setSelected(selected);
        }
        // Compared first, so that typing doesn't rebuild an unchanged note. m_dateNote starts
        // empty, hence the first text that isn't empty builds it.
        if (view.dateNote != m_dateNote) {
            m_dateNote = view.dateNote;
            clearLayout(m_note);
            auto* note = new ModalNote(view.dateNote, Tone::accent, PosIcon::calendar);
            note->setObjectName(QStringLiteral("expenseDateNote"));
            m_note->addWidget(note);
        }
        m_confirm->setAction(view.confirmEnabled ? std::function<void()>([this] { confirm(); })
                                                 : std::function<void()>());
    }
    // Asks the holder for the draft again instead of relying on the button's state, because
    // submitting the amount field gets here even while confirmEnabled is false. Without a draft
    // nothing happens.
    void confirm() {
        const auto draft = m_view->draft();
        if (draft && m_route)
            m_route->closeWith(*draft);
    }

    // Becomes null when the route is destroyed, so a late click or submit finds no route and does
    // nothing.
    QPointer<OverlayRoute> m_route;
    ExpenseDialogViewHolder* m_view;
    ModalTextField* m_amount;
    // Null when there were no categories at construction. show() changes the selection but not the
    // items, so the chips on offer are fixed for the dialog's life.
    ModalChips<QString>* m_chips = nullptr;
    ModalTextArea* m_memo;
    QVBoxLayout* m_note;
    QString m_dateNote;
    PosModalButton* m_cancel;
    PosModalButton* m_confirm;
};

// One category of the categories dialog: its name (muted on grey when
// switched off), its entry count and the toggle.
QWidget* expenseCategoryRow(const ExpenseCategoryRowView& row, std::function<void()> onToggle) {
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("expenseCategoryRow"));
    // The categories page reads this property from the parent of the focused toggle to learn which
    // category has the focus, so the toggle must stay a direct child of this box.
    box->setProperty("categoryId", row.id);
    // A plain QWidget paints its palette's Window colour when auto-fill is on. Only a switched-off
    // row turns it on; an active row lets the background behind it show.
    box->setAutoFillBackground(!row.active);
    if (!row.active) {
        QPalette palette = box->palette();
        palette.setColor(QPalette::Window, Roles::surface.soft);
        box->setPalette(palette);
    }
    auto* line = new QHBoxLayout(box);
    line->setContentsMargins(dpMargins(10, 6, 10, 6));
    line->setSpacing(dpi(8));
    auto* name =
        new TextBlock(row.name, AppText::sans(13.5)
                                    .withWeight(row.active ? 700 : 600)
                                    .withColor(row.active ? Roles::ink.base : Roles::ink.soft));
    name->setObjectName(QStringLiteral("expenseCategoryName"));
    name->setSingleLine(true);
    line->addWidget(name, 1);
    if (!row.count.isEmpty()) {
        auto* count =
            new TextBlock(row.count, AppText::mono(12).withWeight(700).withColor(Roles::ink.soft));
        count->setObjectName(QStringLiteral("expenseCategoryCount"));
        count->setLtr(true);
        count->setSingleLine(true);
        line->addWidget(count);
    }
    // An empty tip means no toggle at all, and onToggle is then dropped unused. Otherwise an
    // active row gets a cross to switch it off and an inactive one a check to switch it on.
    if (!row.toggleTip.isEmpty()) {
        auto* toggle = new PageIconButton(row.active ? PosIcon::close : PosIcon::check,
                                          std::move(onToggle), row.toggleTip, row.active);
        toggle->setObjectName(QStringLiteral("expenseCategoryToggle"));
        line->addWidget(toggle);
    }
    return box;
}

// The categories dialog's page.
class ExpenseCategoriesPage : public QWidget {
public:
    ExpenseCategoriesPage(ProviderContainer& container, OverlayRoute& route) : m_route(&route) {
        m_view = new ExpenseCategoriesViewHolder(container, this);

        auto* addRow = new QWidget;
        auto* add = new QHBoxLayout(addRow);
        add->setContentsMargins(0, 0, 0, 0);
        add->setSpacing(dpi(8));
        ModalTextFieldOptions nameOptions;
        nameOptions.hint = QStringLiteral("اسم الفئة…");
        nameOptions.autofocus = true;
        // The field submits even while the add button has no action, so the holder's submit() has
        // to cope with being called in either state.
        nameOptions.onSubmitted = [this](const QString&) { addNow(); };
        m_name = new ModalTextField(nameOptions);
        m_name->setObjectName(QStringLiteral("expenseCategoryNameInput"));
        add->addWidget(m_name, 1);
        m_add = new PosModalButton(QStringLiteral("إضافة"), {}, Tone::accent, PosIcon::plus);
        m_add->setObjectName(QStringLiteral("expenseCategoryAdd"));
        add->addWidget(m_add);

        // The error and the rows have a box each, so show() can refill one without touching the
        // other or the name field with its focus.
        auto* errorBox = new QWidget;
        m_error = new QVBoxLayout(errorBox);
        m_error->setContentsMargins(0, 0, 0, 0);
        auto* listBox = new QWidget;
        m_list = new QVBoxLayout(listBox);
        m_list->setContentsMargins(0, 0, 0, 0);
        m_list->setSpacing(dpi(4));

        auto* done = new PosModalButton(
            QStringLiteral("تم"),
            [this] {
                if (m_route)
                    m_route->dismiss();
            },
            Tone::accent);
        done->setObjectName(QStringLiteral("expenseCategoriesDone"));

        PosModalOptions options;
        options.subtitle = QStringLiteral("تُستخدم لتبويب المصاريف في التقارير");
        options.tone = Tone::accent;
        options.size = PosModalSize::sm;
        auto* modal = new PosModal(
            QStringLiteral("فئات المصاريف"), PosIcon::tag,
            {addRow, errorBox, expenseDialogGap(12), listBox, expenseDialogGap(12),
             new ModalNote(QStringLiteral("الفئة المستخدمة لا تُحذف، بل تُوقف — فتختفي من قائمة "
                                          "الاختيار وتبقى على القيود القديمة كما هي."),
                           Tone::accent, PosIcon::alert)},
            new PosModalFooter({done}), options);
        modal->setObjectName(QStringLiteral("expenseCategoriesDialog"));
        expenseDialogFill(this, modal);

        connect(m_name->edit(), &QLineEdit::textChanged, this,
                [this](const QString& text) { m_view->setName(text); });
        // Emptying the field fires textChanged in turn, so the connection above empties the
        // holder's name as well.
        connect(m_view, &ExpenseCategoriesViewHolder::added, this, [this] { m_name->setText({}); });
        connect(m_view, &StateHolderBase::changed, this, [this] { show(m_view->state()); });
        show(m_view->state());
    }

private:
    // Compares the new view with m_shown and rebuilds the error or the rows just when they differ,
    // so typing a name doesn't recreate the list. On the first call m_shown holds nothing and both
    // are built.
    void show(const ExpenseCategoriesView& view) {
        m_add->setBusy(view.busy);
        m_add->setAction(view.addEnabled ? std::function<void()>([this] { addNow(); })
                                         : std::function<void()>());
        if (!m_shown || m_shown->error != view.error) {
            clearLayout(m_error);
            if (view.error) {
                auto* note = new ModalNote(*view.error, Tone::warn, PosIcon::alert);
                note->setObjectName(QStringLiteral("expenseCategoriesError"));
                // The gap is added with the note and cleared with it, so no spacing is left behind
                // when there is no error.
                m_error->addWidget(expenseDialogGap(10));
                m_error->addWidget(note);
            }
        }
        if (!m_shown || m_shown->rows != view.rows) {
            // The focus stays on the toggle of the same category.
            QString focusedId;
            // Read before the list is cleared, since the focused toggle is one of the widgets
            // about to go. If the focus is elsewhere, as in the name field, the parent has no
            // categoryId, toString() gives an empty string and no toggle is focused below.
            if (QWidget* focused = focusWidget(); focused && focused->parentWidget())
                focusedId = focused->parentWidget()->property("categoryId").toString();
            clearLayout(m_list);
            if (view.rows.isEmpty()) {
                auto* none = new TextBlock(QStringLiteral("لا توجد فئات بعد."),
                                           AppText::sans(13).withColor(Roles::ink.soft));
                none->setObjectName(QStringLiteral("expenseCategoriesNone"));
                m_list->addWidget(none);
            }
            for (const ExpenseCategoryRowView& row : view.rows) {
                // The lambda needs its own copy of the id, because row refers into view, which may
                // be gone when the toggle is pressed.
                const QString id = row.id;
                QWidget* line =
                    expenseCategoryRow(row, [this, id] { runUnawaited(m_view->toggle(id)); });
                m_list->addWidget(line);
                if (!focusedId.isEmpty() && focusedId == id) {
                    // The new row may have no toggle if its tip is now empty; the focus isn't
                    // restored then.
                    if (auto* toggle =
                            line->findChild<QWidget*>(QStringLiteral("expenseCategoryToggle")))
                        toggle->setFocus(Qt::OtherFocusReason);
                }
            }
        }
        // Stored last, because the comparisons above need the view drawn before this one.
        m_shown = view;
    }
    void addNow() { m_view->submit(); }

    QPointer<OverlayRoute> m_route;
    ExpenseCategoriesViewHolder* m_view;
    ModalTextField* m_name;
    PosModalButton* m_add;
    QVBoxLayout* m_error;
    QVBoxLayout* m_list;
    std::optional<ExpenseCategoriesView> m_shown;
};

// The reverse dialog's page.
class ReverseExpensePage : public QWidget {
public:
    // The entry and the date don't change while the dialog is open, so the rows and notes are
    // built once here and show() just switches the confirm button's action.
    ReverseExpensePage(const QString& today, const ExpenseEntry& entry, OverlayRoute& route)
        : m_route(&route) {
        m_view = new ReverseExpenseViewHolder(entry, today, this);
        const ReverseExpenseView& v = m_view->state();

        // The figure is its own left-to-right run; its "د.ع" reads after it
        // in the row's right-to-left order.
        ModalKeyValueOptions amountRow;
        amountRow.mono = true;
        auto* amount = new ModalKeyValue(QStringLiteral("المبلغ"), v.amount, amountRow);
        amount->setObjectName(QStringLiteral("reverseExpenseAmount"));
        ModalKeyValueOptions dateRow;
        dateRow.mono = true;
        dateRow.ltr = true;
        dateRow.last = true;
        auto* date = new ModalKeyValue(QStringLiteral("يوم القيد"), v.entryDate, dateRow);
        date->setObjectName(QStringLiteral("reverseExpenseDate"));

        auto* warning = new ModalNote(
            QStringLiteral("لا يُحذف قيد المصاريف. يُكتب قيد معاكس بنفس المبلغ، ويبقى القيدان "
                           "ظاهرين مشطوبين ومجموعهما صفر — لأن سجل الدرج الذي يمكن تعديله سجل "
                           "لا معنى لعدّته."),
            Tone::warn, PosIcon::alert);
        warning->setObjectName(QStringLiteral("reverseExpenseWarning"));
        QList<QWidget*> body{amount, date, expenseDialogGap(12), warning};
        // Present when the entry's business date differs from today: an entry of 2026-03-09 opened
        // on 2026-03-10 gets the note, one of 2026-03-10 doesn't. Without it the reason field
        // follows the warning directly.
        if (v.dateNote) {
            auto* note = new ModalNote(*v.dateNote, Tone::accent, PosIcon::calendar);
            note->setObjectName(QStringLiteral("reverseExpenseDateNote"));
            body.append(expenseDialogGap(10));
            body.append(note);
        }
        m_reason = new ModalTextArea(QStringLiteral("سُجّل بالخطأ مرتين…"), 3);
        m_reason->setObjectName(QStringLiteral("reverseExpenseReason"));
        ModalFieldOptions reasonField;
        reasonField.label = QStringLiteral("سبب الإلغاء");
        reasonField.required = true;
        // The 3 in this text repeats the limit in reverse_expense_view::reasonOf(), so the two
        // have to change together.
        reasonField.help = QStringLiteral("يُحفظ مع القيد العكسي — ٣ أحرف على الأقل");
        body.append(expenseDialogGap(14));
        body.append(new ModalField(m_reason, reasonField));

        auto* back = new PosModalButton(
            QStringLiteral("تراجع"),
            [this] {
                if (m_route)
                    m_route->dismiss();
            },
            Tone::plain);
        back->setObjectName(QStringLiteral("reverseExpenseBack"));
        m_confirm = new PosModalButton(QStringLiteral("اكتب القيد العكسي"), {}, Tone::warn);
        m_confirm->setObjectName(QStringLiteral("reverseExpenseConfirm"));
        m_confirm->setDefault(true);

        PosModalOptions options;
        options.subtitle = v.subtitle;
        options.tone = Tone::warn;
        options.size = PosModalSize::sm;
        auto* modal = new PosModal(QStringLiteral("إلغاء بقيد عكسي"), PosIcon::alert, body,
                                   new PosModalFooter({m_confirm, back}), options);
        modal->setObjectName(QStringLiteral("reverseExpenseDialog"));
        expenseDialogFill(this, modal);

        connect(m_reason->edit(), &QPlainTextEdit::textChanged, this,
                [this] { m_view->setReason(m_reason->text()); });
        connect(m_view, &StateHolderBase::changed, this, [this] { show(m_view->state()); });
        show(v);
    }

private:
    void show(const ReverseExpenseView& view) {
        // The reason is fetched at the click and not captured when the button is set, so the route
        // closes with the trimmed text of that moment. A reason that is too short gives none and
        // leaves the dialog open.
        m_confirm->setAction(view.confirmEnabled ? std::function<void()>([this] {
            const auto reason = m_view->confirmedReason();
            if (reason && m_route)
                m_route->closeWith(*reason);
        })
                                                 : std::function<void()>());
    }

    QPointer<OverlayRoute> m_route;
    ReverseExpenseViewHolder* m_view;
    ModalTextArea* m_reason;
    PosModalButton* m_confirm;
};

}  // namespace

OverlayRoute* showExpenseDialog(QWidget* context, ProviderContainer& container,
                                const std::vector<ExpenseCategory>& categories,
                                std::function<void(std::optional<ExpenseDraft>)> done) {
    // The builder captures the container as a pointer and the categories as a copy. The container
    // must therefore still exist when the page is built, while the caller's vector needn't.
    ProviderContainer* c = &container;
    return showPosModal<ExpenseDraft>(
        context,
        [c, categories](OverlayRoute& route) -> QWidget* {
            return new ExpenseDialogPage(*c, categories, route);
        },
        std::move(done));
}

OverlayRoute* showExpenseCategoriesDialog(QWidget* context, ProviderContainer& container) {
    ProviderContainer* c = &container;
    // The bool just fills the route's result type: the page dismisses its route without a value,
    // and the callback passed here is an empty function.
    return showPosModal<bool>(
        context,
        [c](OverlayRoute& route) -> QWidget* { return new ExpenseCategoriesPage(*c, route); },
        std::function<void(std::optional<bool>)>());
}

OverlayRoute* showReverseExpenseDialog(QWidget* context, const QString& today,
                                       const ExpenseEntry& entry,
                                       std::function<void(std::optional<QString>)> done) {
    // The date and the entry are copied into the builder, so the page doesn't depend on the
    // caller's objects. No container is needed, because the holder works from these two and the
    // typed reason.
    return showPosModal<QString>(
        context,
        [today, entry](OverlayRoute& route) -> QWidget* {
            return new ReverseExpensePage(today, entry, route);
        },
        std::move(done));
}

}  // namespace velora
