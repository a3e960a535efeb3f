/*
 * Makes the refusals for stock count writes, each a fixed Arabic sentence passed through the one
 * constructor. There is no code beside the message, so the text itself is what tells two refusals
 * apart, in equality too; rewording one changes its identity.
 */
#include "domain/inventory/stocktake_failure.h"

namespace velora {

// The what() text is composed before the message is moved into the member, since the base is
// initialised first.
StocktakeFailure::StocktakeFailure(QString message)
    : std::runtime_error(QStringLiteral("StocktakeFailure: %1").arg(message).toStdString()),
      m_message(std::move(message)) {}

StocktakeFailure StocktakeFailure::openCountExists() {
    return StocktakeFailure(QStringLiteral("هناك جرد مفتوح على هذا المخزن — أكمله أو رحّله أولاً"));
}

StocktakeFailure StocktakeFailure::negativeCount() {
    return StocktakeFailure(QStringLiteral("الكمية المعدودة لا تكون سالبة"));
}

StocktakeFailure StocktakeFailure::countGone() {
    return StocktakeFailure(QStringLiteral("لم يعد الجرد موجوداً"));
}

StocktakeFailure StocktakeFailure::countPosted() {
    return StocktakeFailure(QStringLiteral("هذا الجرد مُرحَّل — لا يقبل تعديلاً"));
}

StocktakeFailure StocktakeFailure::alreadyPosted() {
    return StocktakeFailure(QStringLiteral("هذا الجرد مُرحَّل مسبقاً"));
}

StocktakeFailure StocktakeFailure::batchGone() {
    return StocktakeFailure(QStringLiteral("لم تعد الدفعة موجودة"));
}

}  // namespace velora
