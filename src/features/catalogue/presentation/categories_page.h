#pragma once

#include <QPointer>
#include <QWidget>

#include <optional>

#include "kit/layout/pos_layout.h"

class QVBoxLayout;

namespace velora {

class LayoutWatch;
class PageBody;
class PageSearchField;
class CatalogueAdminHolder;
class ProviderContainer;

// The pharmacy's categories as a grid of tiles under four figures, the
// chosen category's detail, how the active products spread over the dosage
// forms and the generic names with short aliases; categories are created and
// edited here, and the dosage-form and alias managers open from here. Writes
// need the right to manage products: without it the actions that write are
// shown disabled and the managers open read-only.
class CategoriesPage : public QWidget {
    Q_OBJECT
public:
    explicit CategoriesPage(ProviderContainer& container, QWidget* parent = nullptr);

    std::optional<QString> chosenId() const { return m_chosen; }
    void choose(const QString& id);
    PageSearchField* searchField() const { return m_search; }

private:
    void rebuild();
    QWidget* gridSection(QWidget* parent);
    QWidget* detailCard(QWidget* parent);
    QWidget* formCard(QWidget* parent);
    QWidget* aliasCard(QWidget* parent);

    ProviderContainer& m_container;
    CatalogueAdminHolder* m_sources;
    std::optional<QString> m_chosen;
    PosLayout m_layout;
    LayoutWatch* m_watch;
    PageBody* m_body;
    QPointer<QWidget> m_content;
    PageSearchField* m_search;
};

}  // namespace velora
