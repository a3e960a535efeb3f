#pragma once

#include "core/database/connection_pool.h"
#include "domain/catalogue/dosage_form.h"

#include <qcoro/qcorotask.h>
#include <QList>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

namespace velora {

class Clock;

// One listed category with its active products.
struct CategorySummary {
    QString id;
    QString name;
    std::int64_t itemCount = 0;
    // The forms among its active products, each once, as the database gives
    // them.
    QList<DosageForm> forms;
    std::optional<QString> note;
    std::optional<QString> colorHex;

    friend bool operator==(const CategorySummary&, const CategorySummary&) = default;
};

// Active products per form, in the order the forms were first met.
using FormCounts = QList<std::pair<DosageForm, std::int64_t>>;

// A category save that was refused; the message is shown as it stands.
class CategoryFailure : public std::runtime_error {
public:
    explicit CategoryFailure(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& message() const { return m_message; }

    // The acting person may not manage products: "التعديل يحتاج صلاحية إدارة
    // المواد."
    static CategoryFailure notAllowed();

private:
    QString m_message;
};

struct CategorySaveOptions {
    // The category to update; none creates one.
    std::optional<QString> id;
    std::optional<QString> colorHex;
    std::optional<QString> note;
    // Only active categories hold their names against this save. The
    // catalogue import makes a new category where only an inactive one bears
    // the name; the category form keeps every name of the pharmacy apart.
    bool activeOnly = false;
};

// Categories and the product counts the categories page shows.
class CategoryRepository {
public:
    CategoryRepository(std::shared_ptr<db::ConnectionPool> database, const Clock& clock)
        : m_database(std::move(database)), m_clock(&clock) {}

    std::shared_ptr<db::WatchedQuery<QList<CategorySummary>>> watchCategories() const;
    // Active products without a category (null or empty).
    std::shared_ptr<db::WatchedQuery<std::int64_t>> watchUnfiledCount() const;
    std::shared_ptr<db::WatchedQuery<FormCounts>> watchFormCounts() const;

    // Creates or updates a category and yields its id. The name is checked
    // against the pharmacy's other categories inside the same transaction, so
    // two saves can never both take one name: CategoryFailure when taken.
    // Categories are the catalogue's shared data: the actor must hold
    // manageProducts, asked inside the transaction (CategoryFailure::notAllowed).
    QCoro::Task<QString> save(QString name, QString pharmacyId, QString actorId,
                              CategorySaveOptions options = {}) const;

    // Whether another category of the pharmacy (inactive ones too) bears
    // exactly this name.
    QCoro::Task<bool> nameTaken(std::optional<QString> excludedId, QString name,
                                QString pharmacyId) const;

private:
    std::shared_ptr<db::ConnectionPool> m_database;
    const Clock* m_clock;
};

}  // namespace velora
