#pragma once

#include "core/providers/state_holder.h"
#include "domain/expenses/expense_category.h"

#include <qcoro/qcorotask.h>
#include <QList>
#include <QString>

#include <optional>
#include <vector>

namespace velora {

class ProviderContainer;

struct ExpenseCategoryRowView {
    QString id;
    QString name;
    bool active = true;
    QString count;  // the entry count, empty at 0
    // The toggle's tooltip: "إيقاف الفئة" or "إعادة تفعيلها"; empty when the
    // person may not switch categories.
    QString toggleTip;
    friend bool operator==(const ExpenseCategoryRowView&, const ExpenseCategoryRowView&) = default;
};

// Everything the categories dialog shows.
struct ExpenseCategoriesView {
    bool addEnabled = false;
    bool busy = false;
    std::optional<QString> error;
    QList<ExpenseCategoryRowView> rows;
    friend bool operator==(const ExpenseCategoriesView&, const ExpenseCategoriesView&) = default;
};

struct ExpenseCategoriesSources {
    std::vector<ExpenseCategory> categories;
    bool posting = false;
    bool mayMoveCash = false;
};

struct ExpenseCategoriesInput {
    QString name;
    std::optional<QString> error;
    bool busy = false;
};

namespace expense_categories_view {

ExpenseCategoriesView of(const ExpenseCategoriesSources& sources,
                         const ExpenseCategoriesInput& input);

}  // namespace expense_categories_view

// The categories dialog's state: the categories and the gate, live, the name
// typed and the last refusal. Adds and switches through the repository.
class ExpenseCategoriesViewHolder : public StateHolder<ExpenseCategoriesView> {
    Q_OBJECT
public:
    explicit ExpenseCategoriesViewHolder(ProviderContainer& container, QObject* parent = nullptr);

    void setName(const QString& text);
    // Adds the typed name, while adding is possible; yields whether it was
    // added (the dialog then empties its input).
    QCoro::Task<bool> add();
    // The same, for a tap or Enter: nobody awaits it.
    void submit();
    // Switches the category off or on again.
    QCoro::Task<> toggle(QString categoryId);

signals:
    // A category was added: the name is cleared.
    void added();

private:
    ExpenseCategoriesSources read() const;
    void refresh();

    ProviderContainer& m_container;
    ExpenseCategoriesInput m_input;
};

}  // namespace velora
