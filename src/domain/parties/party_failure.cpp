/*
 * Builds the refusals of party and voucher changes with their fixed Arabic texts. The functions
 * return the failure and leave throwing to the caller; since equality compares the message alone,
 * editing a text also affects which failures compare equal.
 */
#include "domain/parties/party_failure.h"

namespace velora {

PartyFailure PartyFailure::businessDateNotLoaded() {
    return PartyFailure(QStringLiteral("تاريخ العمل لم يُحمَّل بعد — أعد المحاولة"));
}

PartyFailure PartyFailure::partyGone() {
    return PartyFailure(QStringLiteral("لم يعد هذا الحساب موجوداً"));
}

PartyFailure PartyFailure::repGone() {
    return PartyFailure(QStringLiteral("لم يعد هذا المندوب موجوداً"));
}

VoucherFailure VoucherFailure::gone() {
    return VoucherFailure(QStringLiteral("لم يعد هذا الوصل موجوداً"));
}

VoucherFailure VoucherFailure::voidedNoEdit() {
    return VoucherFailure(QStringLiteral("الوصل ملغى — لا يُعدَّل"));
}

VoucherFailure VoucherFailure::alreadyVoided() {
    return VoucherFailure(QStringLiteral("الوصل ملغى مسبقاً"));
}

VoucherFailure VoucherFailure::needsReason() {
    return VoucherFailure(QStringLiteral("اكتب سبب الإلغاء"));
}

}  // namespace velora
