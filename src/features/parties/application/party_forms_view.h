#pragma once

#include "core/providers/state_holder.h"
#include "data/parties/voucher.h"
#include "domain/parties/party_enums.h"
#include "domain/parties/party_ref.h"
#include "domain/parties/party_summaries.h"
#include "domain/parties/rep.h"
#include "domain/session/posting_gate.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace velora {

class ProviderContainer;

// What an amount field of the party forms holds: nothing typed, a whole
// number of dinars from 0 to 10^12, or text that is neither (shown in error
// and blocking the save).
struct AmountEntry {
    bool valid = true;
    std::optional<std::int64_t> value;

    friend bool operator==(const AmountEntry&, const AmountEntry&) = default;
};

namespace party_forms {

inline constexpr std::int64_t kMaxAmountIqd = 1'000'000'000'000;

// Blank is none; digits of any set with their group separators are read as
// one whole number; a fraction, a sign, letters or more than 10^12 are
// invalid.
AmountEntry readAmount(const QString& text);
// "اكتب مبلغاً صحيحاً بالدينار"
QString amountError();
// "تعذّر الحفظ — خطأ غير متوقّع. أعد المحاولة"
QString unexpectedSaveError();
// The text trimmed, or none when that is empty.
std::optional<QString> trimmedOrNull(const QString& text);

}  // namespace party_forms

// ---- Customer form -------------------------------------------------------

struct CustomerFormInput {
    QString name;
    QString phone;
    QString limit;
    QString address;
    CustomerKind kind = CustomerKind::walkIn;
    bool tried = false;
    bool saving = false;
    QString error;  // the last failure's text, empty for none
};

struct CustomerFormView {
    QString title;
    QString subtitle;
    QString saveLabel;
    bool nameError = false;
    QString nameWarning;  // empty: not shown
    bool limitError = false;
    QString limitNote;  // the error text while invalid, else the hint
    bool busy = false;
    bool cancelEnabled = true;
    QString error;
    std::optional<QString> savedId;  // saved: the dialog closes with the id

    friend bool operator==(const CustomerFormView&, const CustomerFormView&) = default;
};

namespace customer_form {
// The fields as the dialog opens: from the customer being edited, or empty.
CustomerFormInput start(const std::optional<CustomerSummary>& initial);
CustomerFormView of(const std::optional<CustomerSummary>& initial, const CustomerFormInput& in);
// Whether a save may start now: a name, a readable limit, not already saving.
bool ready(const CustomerFormInput& in);
}  // namespace customer_form

// The customer dialog's state: what was typed, and the save.
class CustomerFormViewHolder : public StateHolder<CustomerFormView> {
    Q_OBJECT
public:
    CustomerFormViewHolder(ProviderContainer& container, std::optional<CustomerSummary> initial,
                           QObject* parent = nullptr);

    const CustomerFormInput& input() const { return m_in; }
    // The texts as typed; a change clears the last failure unless a save runs.
    void setTexts(const QString& name, const QString& phone, const QString& limit,
                  const QString& address);
    void setKind(CustomerKind kind);
    // Saves when the form is ready; a blank name only marks the attempt.
    void save();

private:
    void publish();

    ProviderContainer& m_container;
    std::optional<CustomerSummary> m_initial;
    CustomerFormInput m_in;
    std::optional<QString> m_savedId;
};

// ---- Supplier form -------------------------------------------------------

struct SupplierFormInput {
    QString name;
    QString phone;
    QString city;
    QString contact;
    QString address;
    QString termDays;
    QString opening;
    SupplierRating rating = SupplierRating::b;
    bool onCredit = true;
    bool tried = false;
    bool saving = false;
    QString error;
};

struct SupplierFormView {
    QString title;
    QString subtitle;
    QString saveLabel;
    bool nameError = false;
    QString nameWarning;
    bool openingShown = false;
    bool openingError = false;
    bool termShown = false;
    bool termError = false;
    bool busy = false;
    bool cancelEnabled = true;
    QString error;
    std::optional<QString> savedId;  // saved: the dialog closes with the id

    friend bool operator==(const SupplierFormView&, const SupplierFormView&) = default;
};

namespace supplier_form {
SupplierFormInput start(const std::optional<SupplierSummary>& initial);
SupplierFormView of(const std::optional<SupplierSummary>& initial, const SupplierFormInput& in);
bool ready(const std::optional<SupplierSummary>& initial, const SupplierFormInput& in);
// The payment terms to store: 0 for cash, the typed days on credit, 30 when
// the field is blank.
std::int64_t paymentTerms(const SupplierFormInput& in);
}  // namespace supplier_form

// The texts of the supplier dialog, as typed.
struct SupplierFormTexts {
    QString name;
    QString phone;
    QString city;
    QString contact;
    QString opening;
    QString termDays;
    QString address;
};

// The supplier dialog's state: what was typed and picked, and the save.
class SupplierFormViewHolder : public StateHolder<SupplierFormView> {
    Q_OBJECT
public:
    SupplierFormViewHolder(ProviderContainer& container, std::optional<SupplierSummary> initial,
                           QObject* parent = nullptr);

    const SupplierFormInput& input() const { return m_in; }
    // A change clears the last failure unless a save runs.
    void setTexts(const SupplierFormTexts& texts);
    void setRating(SupplierRating rating);
    void setOnCredit(bool onCredit);
    // Saves when the form is ready; a blank name only marks the attempt.
    void save();

private:
    void publish();

    ProviderContainer& m_container;
    std::optional<SupplierSummary> m_initial;
    SupplierFormInput m_in;
    std::optional<QString> m_savedId;
};

// ---- Representative form -------------------------------------------------

struct RepFormInput {
    QString name;
    QString company;
    QString phone;
    QString notes;
    QString supplierId;
    bool active = true;
    bool saving = false;
    QString error;
};

struct RepSupplierOption {
    QString value;
    QString label;
    friend bool operator==(const RepSupplierOption&, const RepSupplierOption&) = default;
};

struct RepFormView {
    QString title;
    QList<RepSupplierOption> suppliers;  // "بلا مذخر محدّد" first
    bool saveEnabled = false;
    bool busy = false;
    bool cancelEnabled = true;
    QString error;
    bool saved = false;  // the dialog closes

    friend bool operator==(const RepFormView&, const RepFormView&) = default;
};

namespace rep_form {
RepFormInput start(const std::optional<Rep>& existing);
RepFormView of(const std::optional<Rep>& existing, const QList<SupplierSummary>& suppliers,
               const RepFormInput& in);
}  // namespace rep_form

// The representative dialog's state: the suppliers to pick from, what was
// typed, and the save.
class RepFormViewHolder : public StateHolder<RepFormView> {
    Q_OBJECT
public:
    RepFormViewHolder(ProviderContainer& container, std::optional<Rep> existing,
                      QObject* parent = nullptr);

    const RepFormInput& input() const { return m_in; }
    void setTexts(const QString& name, const QString& company, const QString& phone,
                  const QString& notes);
    void setActive(bool active);
    void setSupplierId(const QString& supplierId);
    void save();

private:
    void publish();

    ProviderContainer& m_container;
    std::optional<Rep> m_existing;
    RepFormInput m_in;
    bool m_saved = false;
};

// ---- Party statement -----------------------------------------------------

struct StatementRowView {
    QString title;
    QString date;       // YYYY-MM-DD, local
    QString value;      // "+" or "−" and the amount
    bool down = false;  // the balance went down: green with a check mark

    friend bool operator==(const StatementRowView&, const StatementRowView&) = default;
};

struct StatementView {
    QList<StatementRowView> rows;  // newest first
    bool empty = true;
    std::int64_t balanceIqd = 0;
    QString balanceText;  // the magnitude
    QString balanceWord;  // "له" / "عليه" / "مسدد"
    bool balanceGreen = true;
    bool payEnabled = false;

    friend bool operator==(const StatementView&, const StatementView&) = default;
};

namespace statement_view {
// `entries` in ledger order; none while still being read.
StatementView of(const PartyRef& party, const std::optional<QList<StatementEntry>>& entries);
// The direction of a balance in words: a customer who owes is "عليه", one
// with an advance "له"; the other way round for a supplier.
QString balanceWord(PartyKind kind, std::int64_t balanceIqd);
}  // namespace statement_view

// A party's statement, read once as the dialog opens.
class StatementViewHolder : public StateHolder<StatementView> {
    Q_OBJECT
public:
    StatementViewHolder(ProviderContainer& container, PartyRef party, QObject* parent = nullptr);

    const PartyRef& party() const { return m_party; }

private:
    PartyRef m_party;
};

// ---- Voucher form --------------------------------------------------------

struct QuickAmount {
    QString label;
    std::int64_t valueIqd = 0;
    friend bool operator==(const QuickAmount&, const QuickAmount&) = default;
};

struct VoucherFormSources {
    std::optional<PartyRef> party;  // given or picked
    PostingGate gate = SessionLoading{};
    // The signed-in person may post this direction (receipt: sell, payment:
    // manage parties).
    bool mayPost = false;
};

struct VoucherFormInput {
    VoucherDirection direction = VoucherDirection::receipt;
    QString amount;
    bool busy = false;
    QString error;
};

struct VoucherFormView {
    QString title;
    QString subtitle;
    bool partyShown = false;
    QString balanceLabel;
    QString balanceText;
    QString balanceWord;
    QString amountLabel;
    bool amountError = false;
    QList<QuickAmount> quick;
    QString warning;    // overpaying or an unreadable amount
    QString info;       // an advance
    QString afterText;  // empty: the line is not shown
    QString gateReason;
    QString rightNote;
    bool saveEnabled = false;
    bool busy = false;
    bool cancelEnabled = true;
    QString error;
    std::optional<PostedVoucher> posted;  // the dialog closes with it

    friend bool operator==(const VoucherFormView&, const VoucherFormView&) = default;
};

namespace voucher_form {
// Half the balance, to the nearest 250 (125 rounds up).
std::int64_t half(std::int64_t owed);
QList<QuickAmount> quickAmounts(std::int64_t owed);
// The reason the gate gives for not posting, empty when it is open.
QString gateReason(const PostingGate& gate);
// The amount typed: its digits 0-9 (Arabic-Indic ones as the field's
// formatter turns them) with every other character dropped, "12,500" and
// "12 500" alike; 0 when no digit is left or the number does not fit.
std::int64_t entered(const QString& amount);
VoucherFormView of(const VoucherFormSources& s, const VoucherFormInput& in);
// Whether a press posts: a party, a readable amount of 1 or more, no
// overpayment, an open gate, the right, not busy.
bool valid(const VoucherFormSources& s, const VoucherFormInput& in);
}  // namespace voucher_form

// What the new-voucher dialog saved: the direction chosen and the voucher.
struct NewVoucherResult {
    VoucherDirection direction = VoucherDirection::receipt;
    PostedVoucher posted;

    friend bool operator==(const NewVoucherResult&, const NewVoucherResult&) = default;
};

// The voucher dialogs' state: the party (given, or picked in the new-voucher
// dialog), the gate and the right, what was typed, and the posting. The
// voucher's id is made as the dialog opens and kept through refusals.
class VoucherFormViewHolder : public StateHolder<VoucherFormView> {
    Q_OBJECT
public:
    // A known party's voucher, in the direction of its kind.
    VoucherFormViewHolder(ProviderContainer& container, PartyRef party, QObject* parent = nullptr);
    // A voucher whose party is picked, starting with `direction`.
    VoucherFormViewHolder(ProviderContainer& container, VoucherDirection direction,
                          QObject* parent = nullptr);

    VoucherDirection direction() const { return m_in.direction; }
    const std::optional<PartyRef>& party() const { return m_party; }
    // Every active party of the direction's kind, in name order; none while
    // still being read.
    std::optional<QList<PartyRef>> parties() const;

    // The amount as typed; a change clears the last failure unless busy.
    void setAmount(const QString& amount);
    // Clears the last failure unless busy.
    void dismissError();
    void setParty(const PartyRef& party);
    // Another direction forgets the party.
    void setDirection(VoucherDirection direction);
    // Posts when the form is valid.
    void post(const QString& note);
    // The direction the posted voucher was made in.
    VoucherDirection postedDirection() const { return m_postedDirection; }

signals:
    // The parties to pick from changed.
    void partiesChanged();

private:
    void listen();
    VoucherFormSources sources() const;
    void publish();

    ProviderContainer& m_container;
    QString m_voucherId;
    VoucherFormInput m_in;
    std::optional<PartyRef> m_party;
    std::optional<PostedVoucher> m_posted;
    VoucherDirection m_postedDirection = VoucherDirection::receipt;
};

}  // namespace velora
