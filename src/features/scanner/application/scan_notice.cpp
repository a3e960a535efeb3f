/*
 * Words the notice for each scan outcome that needs one. scanNoticeFor visits the outcome variant
 * with ScanNoticeMaker, whose overloads fill in icon, title and detail, and cartonDetail supplies
 * the batch and expiry wording for both carton outcomes. Codes, product names and batches pass
 * through isolate, so that left-to-right text does not disturb the order of the Arabic sentence
 * around it.
 */
#include "features/scanner/application/scan_notice.h"

#include "domain/common/bidi_text.h"

#include <QStringList>

namespace velora {

namespace scan_notice {

// An empty batch or an invalid date counts as absent, so the separator appears only when both
// parts do. An expiry of 31 March 2027 is written 03/2027, with the month padded to two digits and
// the day left out.
QString cartonDetail(const std::optional<QString>& batch, const std::optional<QDate>& expiry) {
    QStringList parts;
    if (batch && !batch->isEmpty())
        parts.append(QStringLiteral("الدفعة ") + isolate(*batch));
    if (expiry && expiry->isValid()) {
        const QString month = QStringLiteral("%1/%2")
                                  .arg(expiry->month(), 2, 10, QLatin1Char('0'))
                                  .arg(expiry->year(), 4, 10, QLatin1Char('0'));
        parts.append(QStringLiteral("الصلاحية ") + isolate(month));
    }
    return parts.join(QStringLiteral(" · "));
}

}  // namespace scan_notice

namespace {

// An exact overload wins over the template at the end, so only outcomes without an overload of
// their own reach that one.
struct ScanNoticeMaker {
    std::optional<ScanNotice> operator()(const ScanBlocked&) const {
        return ScanNotice{PosIcon::alert, QStringLiteral("لا يمكن البيع حالياً"),
                          QStringLiteral("افتح جلسة صندوق قبل المسح")};
    }
    std::optional<ScanNotice> operator()(const ScanDetailsUnmatched& o) const {
        return ScanNotice{PosIcon::warn, QStringLiteral("الرمز يحمل دفعة وصلاحية بلا مادة"),
                          scan_notice::cartonDetail(o.batch, o.expiry) +
                              QStringLiteral(" — أضف المادة أولاً ثم امسح الرمز مرة أخرى")};
    }
    std::optional<ScanNotice> operator()(const ScanDetailsApplied& o) const {
        return ScanNotice{PosIcon::barcode, QStringLiteral("قُرئت الدفعة والصلاحية من العلبة"),
                          QStringLiteral("«") + isolate(o.productName) + QStringLiteral("» — ") +
                              scan_notice::cartonDetail(o.batch, o.expiry)};
    }
    std::optional<ScanNotice> operator()(const ScanLinkRefused& o) const {
        return ScanNotice{PosIcon::warn, QStringLiteral("الباركود مسجّل على مادة أخرى"),
                          isolate(o.code) + QStringLiteral(" مسجّل على «") + isolate(o.holderName) +
                              QStringLiteral("» — لم يتم الربط")};
    }
    std::optional<ScanNotice> operator()(const ScanLinkNotPermitted& o) const {
        return ScanNotice{PosIcon::alert, QStringLiteral("لم يتم ربط الباركود"),
                          o.reason + QStringLiteral(" — ") + isolate(o.code)};
    }
    std::optional<ScanNotice> operator()(const ScanAmbiguous& o) const {
        const QString title = QStringLiteral("الباركود مسجّل على أكثر من مادة");
        // The list is empty when none of the matching products is in the catalogue; the text then
        // does not ask the user to choose from the list.
        if (o.names.isEmpty())
            return ScanNotice{
                PosIcon::warn, title,
                isolate(o.code) + QStringLiteral(" يشير إلى أكثر من مادة — لم تُضف أي مادة")};
        // Each name gets its own quotation marks and isolation before joining, so two names A and
        // B read «A» و«B».
        QStringList quoted;
        for (const QString& name : o.names)
            quoted.append(QStringLiteral("«") + isolate(name) + QStringLiteral("»"));
        return ScanNotice{PosIcon::warn, title,
                          isolate(o.code) + QStringLiteral(" يشير إلى ") +
                              quoted.join(QStringLiteral(" و")) +
                              QStringLiteral(" — اختر المادة الصحيحة من القائمة")};
    }
    std::optional<ScanNotice> operator()(const ScanUnreadable& o) const {
        return ScanNotice{
            PosIcon::warn, QStringLiteral("لم يُقرأ الرمز بشكل صحيح"),
            o.reason + QStringLiteral(" — أعد المسح. لم يُضف شيء ولم يُربط الرمز بأي مادة.")};
    }
    std::optional<ScanNotice> operator()(const ScanUnknown&) const {
        return ScanNotice{PosIcon::barcode, QStringLiteral("باركود غير معروف"),
                          QStringLiteral("حاول كتابة اسم المادة إذا لم يظهرها الباركود.")};
    }
    std::optional<ScanNotice> operator()(const ScanUnstocked& o) const {
        return ScanNotice{PosIcon::warn, QStringLiteral("المنتج غير متاح في هذا المخزن"),
                          QStringLiteral("الباركود ") + isolate(o.code) +
                              QStringLiteral(" مرتبط بمنتج لا يُصرف من هذه النقطة")};
    }
    // A new outcome type compiles through this overload and shows nothing, so one that needs a
    // notice must be given its own overload above.
    template <class Quiet>
    std::optional<ScanNotice> operator()(const Quiet&) const {
        return std::nullopt;
    }
};

}  // namespace

// std::visit requires one return type from all overloads, which is why even those that always have
// a notice return an optional.
std::optional<ScanNotice> scanNoticeFor(const ScanOutcome& outcome) {
    return std::visit(ScanNoticeMaker{}, outcome);
}

}  // namespace velora
