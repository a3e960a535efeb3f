#pragma once

#include "core/providers/provider_container.h"
#include "core/providers/provider_subscription.h"
#include "core/providers/state_holder.h"
#include "domain/catalogue/catalogue_list.h"
#include "domain/catalogue/dosage_form.h"
#include "domain/inventory/movement_list_entry.h"
#include "domain/inventory/product_ledger.h"
#include "kit/theme/tone.h"

#include <QDate>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace velora {

struct InventoryScanEvent;

// The chart's buckets: one a day, or one a week starting on Sunday.
enum class ChartGranularity { day, week };

// One product in the page's list. Whether it is the shown product is the
// view's `shownId`, so a new selection leaves the list as it was.
struct MovementListItem {
    QString id;
    QString key;  // "movement-item-" + id
    QString name;
    QString detail;  // the form's label, " · مخزون " and the short stock
    DosageForm form = DosageForm::tablet;
    QString net;          // "+3", "0", "−12"
    bool netOut = false;  // negative: orange, else green
    friend bool operator==(const MovementListItem&, const MovementListItem&) = default;
};

enum class MovementGlyph { arrowDown, arrowUp, box, clock };

struct MovementStat {
    QString label;
    QString value;
    Tone tone = Tone::plain;
    MovementGlyph glyph = MovementGlyph::box;
    friend bool operator==(const MovementStat&, const MovementStat&) = default;
};

// Goods in and out over one day or week.
struct MovementBucket {
    QString key;    // "2025-11-02"
    QString label;  // "11-02"
    std::int64_t in = 0;
    std::int64_t out = 0;
    friend bool operator==(const MovementBucket&, const MovementBucket&) = default;
};

// One ledger row as the table shows it.
struct MovementRowView {
    QString id;
    QString type;     // the movement type's label
    bool in = false;  // a positive quantity: green and the arrow down
    QString date;     // "5/11/2025", laid out left to right
    QString qty;      // "+3", "−1+5", laid out left to right
    QString party;    // or "—"
    QString warehouse;
    QString docNo;
    // The supplier's number and " — الجزء n من m" for a paper of two or more
    // parts; empty otherwise.
    QString docPart;
    QString balance;
    // Only rows of an invoice open it.
    std::optional<QString> invoiceId;
    friend bool operator==(const MovementRowView&, const MovementRowView&) = default;
};

// The shown product's history.
struct MovementDetailView {
    QString productId;
    QString name;
    DosageForm form = DosageForm::tablet;
    QString headerLine;  // the form's label, " · المخزون الحالي " and the stock
    QList<MovementStat> stats;
    QList<MovementBucket> buckets;
    QString ledgerTitle;
    QList<MovementRowView> rows;
    // "تُعرض آخر n حركة من m." when fewer are listed than exist; else empty.
    QString note;
    friend bool operator==(const MovementDetailView&, const MovementDetailView&) = default;
};

// Everything the movement page shows.
struct MovementView {
    bool catalogueEmpty = false;
    bool loading = false;  // the catalogue's first load
    QList<MovementListItem> list;
    QString shownId;
    std::optional<MovementDetailView> detail;
    ChartGranularity granularity = ChartGranularity::day;
    friend bool operator==(const MovementView&, const MovementView&) = default;
};

struct MovementInput {
    QString search;
    std::optional<QString> selectedId;
    ChartGranularity granularity = ChartGranularity::day;
    // The products of the last scan that did not settle on one, and the text
    // it put into the search.
    std::optional<QStringList> scanMatch;
    std::optional<QString> scannedText;
};

struct MovementSources {
    CatalogueList catalogue;
    bool loading = false;
    QMap<QString, MovementListEntry> net;
    ProductLedger ledger;  // of the shown product
    // The listed products when already worked out for these sources and the
    // input's search and scan.
    std::optional<QList<MovementListItem>> list;
};

namespace movement_view {

MovementView of(const MovementSources& sources, const MovementInput& input);
// The products listed: the scan's set in catalogue order, else the search.
QList<MovementListItem> listOf(const CatalogueList& catalogue,
                               const QMap<QString, MovementListEntry>& net,
                               const MovementInput& input);
// The shown product: the selected one, else the whole catalogue's first
// (whatever the list holds); none in an empty catalogue.
const CatalogueItem* shown(const CatalogueList& catalogue, const std::optional<QString>& id);
MovementDetailView detailOf(const CatalogueItem& item, const ProductLedger& ledger,
                            ChartGranularity granularity);
// Buckets of the listed movements, oldest first. Dates are those of the
// stored instants as parsed (UTC), not converted to local time.
QList<MovementBucket> bucketsOf(const QList<ProductMovement>& rows, ChartGranularity granularity);
// "05 تشرين٢".
QString shortDate(QDate date);
// The day a stored instant is filed under on this page.
QDate dayOf(const QDateTime& at);
// "−" before a negative net, else "+" (a product with no movement reads
// "+0"), then the absolute value; isolated left to right (figureText).
QString netText(std::int64_t net);

}  // namespace movement_view

// The movement page's state: it follows the catalogue, the net movements,
// the shown product's ledger and the stock-screen scans, and keeps the
// search, the selection, the chart's granularity and the scan's match set.
class MovementPageViewHolder : public StateHolder<MovementView> {
    Q_OBJECT
public:
    explicit MovementPageViewHolder(ProviderContainer& container, QObject* parent = nullptr);

    const MovementInput& input() const { return m_input; }

    // A text that is no longer the scanned one drops the scan's match set.
    void setSearch(const QString& text);
    void select(const QString& id);
    void setGranularity(ChartGranularity granularity);
    void onScan(const InventoryScanEvent& event);

signals:
    // A scan named one product of the catalogue and selected it (the search
    // then lets go of the focus), or it filled the search (the phone's list
    // then opens).
    void scanSelected();
    void scanListed();

private:
    MovementSources read() const;
    void refresh();
    void follow(const std::optional<QString>& id);

    ProviderContainer& m_container;
    MovementInput m_input;
    // The list last worked out, with what it came from: a product switch
    // lists the same products.
    struct ListMemo {
        CatalogueList catalogue;
        QMap<QString, MovementListEntry> net;
        QString search;
        std::optional<QStringList> scanMatch;
        QList<MovementListItem> list;
    };
    mutable std::optional<ListMemo> m_listMemo;
    std::optional<QString> m_followed;
    bool m_following = false;
    ProviderSubscription m_catalogue;
    ProviderSubscription m_net;
    ProviderSubscription m_ledger;
    ProviderSubscription m_scans;
};

}  // namespace velora
