#pragma once

#include "core/providers/state_holder.h"
#include "domain/catalogue/catalogue_list.h"
#include "domain/catalogue/kit.h"

#include <QList>
#include <QString>

#include <optional>

namespace velora {

class ProviderContainer;

enum class KitEditOutcome { created, saved, deleted };
QString toString(KitEditOutcome outcome);  // "KitEditOutcome.created"

struct KitEditResult {
    KitEditOutcome outcome = KitEditOutcome::saved;
    QString name;  // the trimmed name saved, or the stored name deleted

    friend bool operator==(const KitEditResult&, const KitEditResult&) = default;
};

// What the kit editor shows of its writes.
struct KitEditorState {
    bool busy = false;
    std::optional<QString> error;       // the last refused write; every edit stays
    std::optional<KitEditResult> done;  // written: the dialog closes with it

    friend bool operator==(const KitEditorState&, const KitEditorState&) = default;
};

// The kit editor's state: the live catalogue it picks from, the code lookup
// of its search, and its save and delete.
class KitEditorViewHolder : public StateHolder<KitEditorState> {
    Q_OBJECT
public:
    KitEditorViewHolder(ProviderContainer& container, std::optional<Kit> kit,
                        QObject* parent = nullptr);

    const std::optional<Kit>& kit() const { return m_kit; }
    // The active warehouse's catalogue; empty while it loads.
    CatalogueList catalogue() const;
    // Looks `text` up as a code, then as a name: `found` names the one
    // catalogue product it leads to, and nothing is sent for none or several.
    void resolve(const QString& text);
    // Writes the kit; nothing happens while busy or before the pharmacy is known.
    void save(const QString& name, const std::optional<QString>& note, bool active,
              const QList<KitLineInput>& lines);
    void remove();

signals:
    void catalogueChanged();
    void found(const QString& productId);

private:
    void failed(const QString& message);

    ProviderContainer& m_container;
    std::optional<Kit> m_kit;
};

// The kits as the kits page and the sell screens' kits panel list them.
struct KitListing {
    QList<ResolvedKit> all;
    QList<ResolvedKit> active;
    bool mayManage = false;  // the right to manage kits

    friend bool operator==(const KitListing&, const KitListing&) = default;
};

// Follows the kits and the right to manage them.
class KitListingHolder : public StateHolder<KitListing> {
    Q_OBJECT
public:
    explicit KitListingHolder(ProviderContainer& container, QObject* parent = nullptr);

private:
    void refresh();

    ProviderContainer& m_container;
};

}  // namespace velora
