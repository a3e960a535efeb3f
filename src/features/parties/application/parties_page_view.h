#pragma once

#include "core/providers/provider_container.h"
#include "core/providers/state_holder.h"
#include "domain/parties/party_enums.h"
#include "domain/parties/party_summaries.h"
#include "domain/parties/rep.h"
#include "domain/reps/bonus_commitment.h"
#include "kit/icon/pos_icon.h"
#include "kit/theme/tone.h"

#include <QDate>
#include <QList>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

namespace velora {

class Clock;
class ClockTimer;

enum class PartiesTab { customer, supplier, rep };
enum class PartiesSort { value, balance, name };

struct PartiesStat {
    QString label;
    QString value;
    // Shown in colour before "/" when set (the "D/N" cards).
    std::optional<QString> lead;
    QString unit;
    PosIcon icon = PosIcon::users;
    Tone tone = Tone::plain;
    // The figure's colour instead of the tone's.
    std::optional<Tone> ink;
    // A warn card in the warm frame (a figure that needs attention); false:
    // the white card with the warn figure.
    bool framed = true;
    friend bool operator==(const PartiesStat&, const PartiesStat&) = default;
};

struct PartiesFigure {
    QString label;
    QString value;
    Tone ink = Tone::plain;
    friend bool operator==(const PartiesFigure&, const PartiesFigure&) = default;
};

struct PartiesInvoiceRow {
    QString docNo;
    QString kind;    // "فاتورة بيع · آجل"
    QString amount;  // "−5,000" for a return
    Tone ink = Tone::accent;
    QString date;  // YYYY-MM-DD
    friend bool operator==(const PartiesInvoiceRow&, const PartiesInvoiceRow&) = default;
};

struct CustomerDrawerView {
    CustomerSummary customer;
    QString initials;
    std::optional<QString> phone;
    QString kindLabel;
    QList<PartiesFigure> figures;
    bool invoicesLoading = false;
    QList<PartiesInvoiceRow> invoices;
    // The line shown in place of the invoices while they load or when there
    // are none.
    QString invoicesLine;
    friend bool operator==(const CustomerDrawerView&, const CustomerDrawerView&) = default;
};

struct SupplierDrawerView {
    SupplierSummary supplier;
    std::optional<QString> phone;
    std::optional<QString> ratingPill;  // "تقييم A"
    std::optional<QString> city;
    QList<PartiesFigure> figures;
    friend bool operator==(const SupplierDrawerView&, const SupplierDrawerView&) = default;
};

struct CustomerRowView {
    CustomerSummary customer;
    QString initials;
    QString kindLabel;
    QString visits;
    QString spent;
    QString debt;  // "—" when nothing is owed
    Tone debtInk = Tone::muted;
    std::optional<QString> late;  // "متأخر 31 يوم"
    QString lastVisit;            // MM-DD or "—"
    friend bool operator==(const CustomerRowView&, const CustomerRowView&) = default;
};

struct SupplierRowView {
    SupplierSummary supplier;
    QString city;  // "—" when none
    QString orders;
    QString balance;  // "—" when nothing is owed
    Tone balanceInk = Tone::muted;
    QString rating;  // "A", "B", "C" or "—"
    friend bool operator==(const SupplierRowView&, const SupplierRowView&) = default;
};

struct RepRowView {
    Rep rep;
    QString company;                    // "—" when none
    QString phone;                      // "—" when none
    std::optional<QString> owedPieces;  // "12 قطعة"
    std::optional<QString> owedCash;    // "50,000 د.ع"
    std::optional<QString> late;        // the count of late commitments
    friend bool operator==(const RepRowView&, const RepRowView&) = default;
};

struct PartiesEmpty {
    PosIcon icon = PosIcon::users;
    QString title;
    QString text;
    friend bool operator==(const PartiesEmpty&, const PartiesEmpty&) = default;
};

struct PartiesPageInput {
    QString search{};
    PartiesTab tab = PartiesTab::customer;
    PartiesSort sort = PartiesSort::value;
    std::optional<CustomerKind> kind{};
    bool debtOnly = false;
    std::optional<QString> openId{};
    friend bool operator==(const PartiesPageInput&, const PartiesPageInput&) = default;
};

// The rows of the two long lists made once per list, so that a keystroke
// only filters and sorts them.
struct PartiesRows {
    QList<CustomerRowView> customers;
    QList<SupplierRowView> suppliers;
};

struct PartiesPageSources {
    QList<CustomerSummary> customers;
    QList<SupplierSummary> suppliers;
    QList<Rep> reps;
    QList<BonusCommitment> openCommitments;
    BonusWorklistCounts counts;
    std::optional<QDate> today;
    bool mayManage = false;
    // The open customer's latest invoices; none while they load.
    std::optional<QList<PartyInvoice>> openInvoices;
    // The rows of `customers` and `suppliers` made beforehand; made from
    // them when absent.
    std::shared_ptr<const PartiesRows> rows;
};

struct PartiesPageView {
    PartiesTab tab = PartiesTab::customer;
    QString title;
    PosIcon icon = PosIcon::users;
    // All customers, suppliers and representatives.
    std::array<std::int64_t, 3> counts{};
    QList<PartiesStat> stats;
    bool showFilters = true;
    QString search;
    PartiesSort sort = PartiesSort::value;
    // The sort's three labels in the order value, balance, name.
    QList<QString> sortLabels;
    bool showKind = true;
    std::optional<CustomerKind> kind;
    QString chipLabel;
    bool debtOnly = false;
    QList<CustomerRowView> customers;
    QList<SupplierRowView> suppliers;
    QList<RepRowView> reps;
    // Where the open row stands among the shown rows.
    std::optional<int> openRow;
    std::optional<CustomerDrawerView> customerDrawer;
    std::optional<SupplierDrawerView> supplierDrawer;
    std::optional<PartiesEmpty> empty;
    bool mayManage = false;
    friend bool operator==(const PartiesPageView&, const PartiesPageView&) = default;
};

namespace parties_page {

// "العملاء", "المذاخر", "المندوبون".
QString tabLabel(PartiesTab tab);
PosIcon tabIcon(PartiesTab tab);
// A customer is late when it owes, its owing date is known and it has owed
// for at least the pharmacy's overdue days.
bool isLate(const CustomerSummary& customer, const QDate& today);
// The word of a document type and of a payment method in the drawer.
QString docWord(const QString& docType);
QString paymentWord(const QString& paymentMethod);
PartiesInvoiceRow invoiceRow(const PartyInvoice& invoice);
CustomerDrawerView customerDrawer(const CustomerSummary& customer,
                                  const std::optional<QList<PartyInvoice>>& invoices);
SupplierDrawerView supplierDrawer(const SupplierSummary& supplier);
PartiesRows rowsOf(const QList<CustomerSummary>& customers, const QList<SupplierSummary>& suppliers,
                   const std::optional<QDate>& today);
PartiesPageView of(const PartiesPageSources& sources, const PartiesPageInput& input);

}  // namespace parties_page

// The staggered add menu: the first item shows at once, each further one
// 50 ms after the one before, while the menu stays open; closing, reopening
// or dropping the menu cancels what is still pending.
class PartiesAddMenu : public QObject {
    Q_OBJECT
public:
    explicit PartiesAddMenu(Clock& clock, QObject* parent = nullptr);
    ~PartiesAddMenu() override;

    bool isOpen() const { return m_open; }
    const std::array<bool, 3>& shown() const { return m_shown; }
    void setOpen(bool open);
    void toggle() { setOpen(!m_open); }

signals:
    void changed();

private:
    Clock& m_clock;
    bool m_open = false;
    std::array<bool, 3> m_shown{};
    QList<std::shared_ptr<ClockTimer>> m_pending;
};

// Listens to the party lists, keeps the page's input and makes its view.
class PartiesPageViewHolder : public StateHolder<PartiesPageView> {
    Q_OBJECT
public:
    explicit PartiesPageViewHolder(ProviderContainer& container, QObject* parent = nullptr);

    const PartiesPageInput& input() const { return m_input; }
    void setSearch(const QString& text);
    // Makes the tab current; the open row and the kind filter are cleared.
    void switchTab(PartiesTab tab);
    void setSort(PartiesSort sort);
    void setKind(std::optional<CustomerKind> kind);
    void toggleDebtOnly();
    // Opens the row, or closes it when it is the open one.
    void tapRow(const QString& id);

private:
    PartiesPageSources read();
    void followInvoices();
    void refresh();

    ProviderContainer& m_container;
    PartiesPageInput m_input;
    // What the cached rows were made of.
    QList<CustomerSummary> m_rowsCustomers;
    QList<SupplierSummary> m_rowsSuppliers;
    std::optional<QDate> m_rowsToday;
    std::shared_ptr<const PartiesRows> m_rows;
    std::optional<QString> m_invoicesFor;
    ProviderSubscription m_invoices;
};

}  // namespace velora
