#pragma once

#include "core/providers/state_holder.h"
#include "features/catalogue/application/catalogue_admin_view.h"
#include "features/catalogue/application/catalogue_writes.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace velora {

class ProviderContainer;

// What the categories page and its dialogs are drawn from, as the providers
// hold it now (empty while a list loads).
struct CatalogueAdminSources {
    QList<CategorySummary> categories;
    std::int64_t unfiled = 0;  // active products without a category
    FormCounts formCounts;
    QList<GenericAliases> aliases;
    bool mayManage = false;  // the right to manage products

    friend bool operator==(const CatalogueAdminSources&, const CatalogueAdminSources&) = default;
};

// Follows the categories, the dosage-form counts, the search aliases and the
// right to change them.
class CatalogueAdminHolder : public StateHolder<CatalogueAdminSources> {
    Q_OBJECT
public:
    explicit CatalogueAdminHolder(ProviderContainer& container, QObject* parent = nullptr);

private:
    void refresh();

    ProviderContainer& m_container;
};

// What the category dialog shows of its save.
struct CategoryFormState {
    bool busy = false;
    bool taken = false;              // another category bears the name
    QString failure;                 // the last refusal; empty for none
    std::optional<QString> savedId;  // saved: the dialog closes with the id

    friend bool operator==(const CategoryFormState&, const CategoryFormState&) = default;
};

// The category dialog's save: the name is checked against the others first.
class CategoryFormViewHolder : public StateHolder<CategoryFormState> {
    Q_OBJECT
public:
    explicit CategoryFormViewHolder(ProviderContainer& container, QObject* parent = nullptr);

    void save(catalogue_writes::CategoryDraft draft);
    // The name changed: it is no longer known to be taken.
    void nameEdited();

private:
    void fail(const QString& message);

    ProviderContainer& m_container;
};

// What the dosage-form dialog shows: the active products by form, and its save.
struct DosageFormsState {
    FormCounts counts;
    bool busy = false;
    QString failure;     // empty for none
    bool saved = false;  // the dialog closes

    friend bool operator==(const DosageFormsState&, const DosageFormsState&) = default;
};

class DosageFormsViewHolder : public StateHolder<DosageFormsState> {
    Q_OBJECT
public:
    explicit DosageFormsViewHolder(ProviderContainer& container, QObject* parent = nullptr);

    // The active products of `form`.
    std::int64_t countOf(DosageForm form) const;
    void save(QList<FormEntry> entries);

private:
    void setSave(bool busy, QString failure, bool saved);

    ProviderContainer& m_container;
};

// The alias dialog's writes, each answered for the generic name's row.
class AliasWrites : public QObject {
    Q_OBJECT
public:
    explicit AliasWrites(ProviderContainer& container, QObject* parent = nullptr);

    // `key` names the row that typed it.
    void add(const QString& key, const QString& genericName, const QString& alias);
    void remove(const QString& alias, const QString& genericName);

signals:
    void added(const QString& key);
    void refused(const QString& key, const QString& message);

private:
    ProviderContainer& m_container;
};

}  // namespace velora
