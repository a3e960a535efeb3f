#pragma once

#include "core/providers/state_holder.h"
#include "data/parties/voucher.h"
#include "domain/parties/party_enums.h"

#include <QList>
#include <QString>
#include <QTime>

#include <cstdint>
#include <memory>
#include <optional>

namespace velora {

class ProviderContainer;

struct VouchersPageSources {
    std::optional<QList<Voucher>> listed;    // none until the list has answered
    std::optional<QList<Voucher>> searched;  // none until the search has answered
    VoucherTotals totals;
    std::int64_t customerDebtIqd = 0;  // balances of 1 or more
    std::int64_t supplierOwedIqd = 0;  // balances of 1 or more
    bool mayEdit = false;              // manageParties
    bool mayVoid = false;              // voidVoucher
    bool mayReceive = false;           // sell: receipt vouchers
    bool mayPay = false;               // manageParties: payment vouchers
};

struct VouchersPageInput {
    QString search{};
    std::optional<VoucherDirection> filter{};
    std::optional<QString> selectedId{};

    friend bool operator==(const VouchersPageInput&, const VouchersPageInput&) = default;
};

struct VoucherRowView {
    QString id;
    QString docNo;
    bool voided = false;
    QString party;  // "حساب غير معروف" when the name is empty
    bool partyUnknown = false;
    QString partyLine;  // receipt number and note joined by " · "
    QString amount;     // "+25,000" or "−10,000"
    bool receipt = true;
    QString date;  // YYYY-MM-DD
    bool selected = false;

    friend bool operator==(const VoucherRowView&, const VoucherRowView&) = default;
};

struct VoucherSlipLine {
    QString label;
    QString value;
    bool mono = false;

    friend bool operator==(const VoucherSlipLine&, const VoucherSlipLine&) = default;
};

struct VoucherSlipView {
    Voucher voucher;
    QString badge;  // "وصل قبض" / "وصل دفع"
    bool receipt = true;
    QString amount;
    QList<VoucherSlipLine> lines;
    QString balanceAfter;
    bool balanceGreen = true;
    bool editShown = false;
    bool voidShown = false;

    friend bool operator==(const VoucherSlipView&, const VoucherSlipView&) = default;
};

struct VouchersPageView {
    QString moneyIn;
    QString moneyOut;
    QString customerDebt;
    QString supplierOwed;
    std::optional<VoucherDirection> filter;
    QString search;
    bool loading = false;
    QString emptyTitle;  // empty: not empty
    QString emptyText;
    QList<VoucherRowView> rows;
    std::optional<VoucherSlipView> slip;
    bool newEnabled = false;

    friend bool operator==(const VouchersPageView&, const VouchersPageView&) = default;
};

namespace vouchers_page {

// The list: the search's answer while a search is typed and answered, else
// the loaded list narrowed at once by the typed text.
QList<Voucher> listed(const VouchersPageSources& s, const VouchersPageInput& in);
// The selected voucher, else the newest listed, else none.
std::optional<Voucher> selected(const QList<Voucher>& listed, const VouchersPageInput& in);
// "12:05 ص", "01:30 م".
QString clock(const QTime& time);
VoucherSlipView slipOf(const Voucher& v, const VouchersPageSources& s);
VouchersPageView of(const VouchersPageSources& s, const VouchersPageInput& in);
// The snack bar of a correction without an open gate.
QString gateClosedText();

}  // namespace vouchers_page

// The vouchers page's state: the watched lists, totals and rights, the typed
// search, the filter and the selection.
class VouchersPageViewHolder : public StateHolder<VouchersPageView> {
public:
    explicit VouchersPageViewHolder(ProviderContainer& container, QObject* parent = nullptr);
    ~VouchersPageViewHolder() override;

    void setSearch(const QString& text);
    // Sets the filter and clears the selection.
    void setFilter(std::optional<VoucherDirection> filter);
    void select(const QString& id);
    // After a new voucher: its direction shows (when a filter is set) and
    // its slip.
    void showSaved(VoucherDirection direction, const QString& id);
    const VouchersPageInput& input() const { return m_in; }

private:
    void follow();
    void refresh();

    ProviderContainer& m_container;
    VouchersPageSources m_sources;
    VouchersPageInput m_in;
    struct Subscriptions;
    std::unique_ptr<Subscriptions> m_subs;
};

}  // namespace velora
