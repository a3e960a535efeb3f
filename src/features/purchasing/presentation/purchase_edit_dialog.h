#pragma once

#include <qcoro/qcorotask.h>
#include <QString>

#include <functional>

class QWidget;

namespace velora {

class OverlayRoute;
class ProviderContainer;
struct PostingContext;

// "تعديل قائمة الشراء": corrects a posted purchase's supplier, its supplier
// invoice number and each batch's number and expiry month, saved in the
// posting context's name. `done` runs with true once saved, false when the
// person cancelled or dismissed it.
OverlayRoute* showPurchaseEdit(QWidget* context, ProviderContainer& container,
                               const PostingContext& posting, const QString& invoiceId,
                               std::function<void(bool saved)> done);
QCoro::Task<bool> showPurchaseEdit(QWidget* context, ProviderContainer& container,
                                   const PostingContext& posting, const QString& invoiceId);

}  // namespace velora
