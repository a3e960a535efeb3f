#pragma once

#include <QList>
#include <QString>

#include <optional>
#include <stdexcept>

#include <qcoro/qcorotask.h>

#include "data/catalogue/category_repository.h"
#include "domain/catalogue/form_catalogue.h"

namespace velora {

class ProviderContainer;

// A catalogue write refused before it reached the database.
class CatalogueWriteRefused : public std::runtime_error {
public:
    explicit CatalogueWriteRefused(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

// Categories, the dosage-form list and search aliases are the pharmacy's
// shared data: each write asks for the right to manage products at the moment
// it is made (CatalogueWriteRefused without it), then for the loaded
// pharmacy (none: nothing is written and the call yields none / false).
namespace catalogue_writes {

QString refusedMessage();

struct CategoryDraft {
    std::optional<QString> id;
    QString name;
    QString colorHex;
    std::optional<QString> note;
};
// Whether another category already bears the name (none without a
// pharmacy).
QCoro::Task<std::optional<bool>> categoryNameTaken(ProviderContainer& container,
                                                   std::optional<QString> excludedId, QString name);
// The saved category's id; none without a pharmacy.
QCoro::Task<std::optional<QString>> saveCategory(ProviderContainer& container, CategoryDraft draft);
// False without a pharmacy.
QCoro::Task<bool> saveDosageForms(ProviderContainer& container, QList<FormEntry> entries);
// True for a new alias; none without a pharmacy.
QCoro::Task<std::optional<bool>> addAlias(ProviderContainer& container, QString alias,
                                          QString genericName);
QCoro::Task<> removeAlias(ProviderContainer& container, QString alias, QString genericName);

}  // namespace catalogue_writes

}  // namespace velora
