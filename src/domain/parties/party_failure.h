#pragma once

#include <QString>

#include <stdexcept>

namespace velora {

// A refused save of a customer, supplier or representative, with the one
// Arabic message the form shows as it stands; the form keeps its entries.
// (A sealed business date is SaleFailure::dayClosed, as for every other
// ledger writer.)
class PartyFailure : public std::runtime_error {
public:
    explicit PartyFailure(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& message() const { return m_message; }

    // An opening balance cannot be dated yet: "تاريخ العمل لم يُحمَّل بعد — أعد المحاولة".
    static PartyFailure businessDateNotLoaded();
    // The customer or supplier being edited is gone: "لم يعد هذا الحساب موجوداً".
    static PartyFailure partyGone();
    // The representative being edited is gone: "لم يعد هذا المندوب موجوداً".
    static PartyFailure repGone();

    friend bool operator==(const PartyFailure& a, const PartyFailure& b) {
        return a.m_message == b.m_message;
    }

private:
    QString m_message;
};

// A refused correction or void of a voucher, with one Arabic message;
// postings refuse with SaleFailure instead.
class VoucherFailure : public std::runtime_error {
public:
    explicit VoucherFailure(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& message() const { return m_message; }

    static VoucherFailure gone();           // "لم يعد هذا الوصل موجوداً"
    static VoucherFailure voidedNoEdit();   // "الوصل ملغى — لا يُعدَّل"
    static VoucherFailure alreadyVoided();  // "الوصل ملغى مسبقاً"
    static VoucherFailure needsReason();    // "اكتب سبب الإلغاء"

    friend bool operator==(const VoucherFailure& a, const VoucherFailure& b) {
        return a.m_message == b.m_message;
    }

private:
    QString m_message;
};

}  // namespace velora
