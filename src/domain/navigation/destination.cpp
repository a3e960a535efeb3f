/*
 * Describes the program's destinations in one constant table and answers questions about them from
 * it. Lookups by destination index the table directly, while lookups by name go through a hash
 * built from the same rows. The full list, the rail and the rail candidates are filtered from the
 * table on first use and then kept, so their order is the row order. Since nothing is changed
 * after that, callers can hold the returned references for the life of the program.
 */
#include "domain/navigation/destination.h"

#include <QHash>

namespace velora::destinations {

namespace {

using D = Destination;
using P = Permission;
// Shorthand for the rows that name no permission; requiredPermission() then returns an empty
// optional.
constexpr std::optional<Permission> none = std::nullopt;

// Pairs a destination with its details. The rows must stand in the order of the enumerators'
// values, because rowOf() uses the value as the index. The array has a fixed size: a surplus row
// does not compile, but a missing one leaves a zeroed row at the end without an error.
struct Row {
    D destination;
    DestinationInfo info;
};

// clang-format off
const Row kRows[kDestinationCount] = {
    {D::sell, {"sell", "بيع", "شاشة البيع الرئيسية", "المبيعات", "نقطة البيع", true, "الأساسية", none}},
    {D::buy, {"buy", "شراء", "إدخال قائمة توريد واصلة", "المشتريات", "قائمة شراء", true, "الأساسية", none}},
    {D::customers, {"customers", "عملاء ومذاخر", "سجل العملاء والمذاخر وأرصدتهم", "الحسابات", "العملاء والمذاخر", true, "الحسابات", none}},
    {D::materials, {"materials", "المواد", "كتالوج المخزون الكامل", "المخزون", "المواد", true, "المخزون", none}},
    {D::movement, {"movement", "حركة المادة", "الشراء والبيع لكل مادة", "المخزون", "حركة المادة", true, "المخزون", none}},
    {D::receipts, {"receipts", "الفواتير", "فواتير البيع والشراء والإرجاع", "الحسابات", "الفواتير", true, "الحسابات", none}},
    {D::damaged, {"damaged", "التالف", "المواد التالفة والمنتهية", "المخزون", "التالف", true, "المخزون", none}},
    {D::lists, {"lists", "القوائم", "كل قوائم النظام في مكان واحد", "النظام", "القوائم", true, "الأساسية", none}},
    {D::expiry, {"expiry", "الصلاحيات", "دفعات تقترب من انتهاء الصلاحية", "المخزون", "الصلاحيات", false, "المخزون", none}},
    {D::vouchers, {"vouchers", "وصولات القبض والدفع", "تسديدات العملاء والمذاخر", "الحسابات", "وصولات القبض والدفع", false, "الحسابات", none}},
    {D::salesReport, {"salesReport", "تقرير المبيعات", "الإيراد والفواتير عبر الزمن", "التقارير", "تقرير المبيعات", false, "التقارير", P::viewReports}},
    {D::profits, {"profits", "الأرباح", "هامش الربح المتحقق لكل مادة", "التقارير", "الأرباح", false, "التقارير", P::viewLedger}},
    {D::stockValue, {"stockValue", "القيمة المخزنية", "رأس المال على الرفوف والسحوبات والراكد", "التقارير", "القيمة المخزنية", false, "التقارير", P::viewLedger}},
    {D::bestsellers, {"bestsellers", "الأكثر مبيعاً", "ترتيب المواد بحسب المبيعات", "التقارير", "الأكثر مبيعاً", false, "التقارير", P::viewReports}},
    {D::busyHours, {"busyHours", "أوقات الذروة", "المبيعات حسب الساعة واليوم", "التقارير", "أوقات الذروة", false, "التقارير", P::viewReports}},
    {D::shortage, {"shortage", "نواقص المخزن", "مواد تحت حد إعادة الطلب", "المخزون", "نواقص المخزن", false, "المخزون", none}},
    {D::bonus, {"bonus", "بونص المندوبين", "ذمم المندوبين العينية والنقدية", "المشتريات", "بونص المندوبين", false, "المخزون", none}},
    {D::sessions, {"sessions", "الجلسات النقدية", "فتح وإغلاق الصندوق", "الحسابات", "الجلسات النقدية", false, "الحسابات", none}},
    {D::users, {"users", "المستخدمون", "الحسابات والأدوار والصلاحيات", "الإعدادات", "المستخدمون", false, "الإعدادات", P::manageStaff}},
    {D::permissions, {"permissions", "الصلاحيات", "ما يسمح به كل دور وما أُفرد به كل شخص", "الإعدادات", "الصلاحيات", false, "", P::manageStaff}},
    {D::categories, {"categories", "التصنيفات", "أنواع وأشكال المواد", "الإعدادات", "التصنيفات", false, "الإعدادات", none}},
    {D::warehouses, {"warehouses", "المخازن", "المخزن الرئيسي والفروع", "الإعدادات", "المخازن", false, "الإعدادات", none}},
    {D::endOfDay, {"endOfDay", "إغلاق اليوم", "تقرير Z وختم اليوم", "الجلسة والأمان", "إغلاق اليوم", false, "الجلسة", none}},
    {D::transfers, {"transfers", "نقل بين المخازن", "تحريك الكميات بين المخازن", "المخزون", "نقل بين المخازن", false, "المخزون", none}},
    {D::stocktake, {"stocktake", "الجرد", "عدّ الرفوف ومطابقتها بالنظام", "المخزون", "الجرد", false, "المخزون", none}},
    {D::kits, {"kits", "المجموعات", "مجموعات أدوية تُضاف للسلة بضغطة واحدة", "المخزون", "المجموعات", false, "المخزون", P::manageKits}},
    {D::purchaseReturns, {"purchaseReturns", "إرجاعات الشراء", "مواد تعود إلى المذخر", "المشتريات", "إرجاع شراء", false, "المخزون", none}},
    {D::expenses, {"expenses", "المصاريف", "ما يخرج من الصندوق خارج الشراء", "الحسابات", "المصاريف", false, "الحسابات", none}},
    {D::quarantine, {"quarantine", "مراجعة الحجر", "عمليات رفضها الخادم وتنتظر قراراً", "الجلسة والأمان", "مراجعة الحجر", false, "الجلسة", none}},
    {D::audit, {"audit", "سجل النشاط", "من فعل ماذا ومتى ولماذا", "الجلسة والأمان", "سجل النشاط", false, "الجلسة", P::viewAuditLog}},
    {D::settings, {"settings", "إعدادات النظام", "الصيدلية والعملة والبيع والأجهزة", "الإعدادات", "إعدادات النظام", false, "", none}},
};
// clang-format on

const Row& rowOf(Destination destination) {
    // No search and no range check: the value must be below kDestinationCount, and a row out of
    // place would return another destination's details, permission included.
    return kRows[static_cast<std::size_t>(destination)];
}

}  // namespace

const std::array<Destination, kDestinationCount>& all() {
    // The lambda runs once, on the first call, and its initialisation is thread-safe. Taking the
    // values from the rows avoids a second list that could drift from the table.
    static const auto values = [] {
        std::array<Destination, kDestinationCount> list{};
        for (std::size_t i = 0; i < kDestinationCount; ++i) {
            list[i] = kRows[i].destination;
        }
        return list;
    }();
    return values;
}

const DestinationInfo& info(Destination destination) {
    // Refers into the static table, so nothing is copied and the reference does not expire.
    return rowOf(destination).info;
}

QString name(Destination destination) {
    // Latin-1 is enough because the names in the table are ASCII; the Arabic texts beside them
    // would come out garbled this way.
    return QString::fromLatin1(rowOf(destination).info.name);
}

// Reverses name(): "stockValue" gives D::stockValue, while "stockvalue" or an unknown name gives
// none. The key is the ASCII name and not the Arabic title, since expiry and permissions carry the
// same title.
std::optional<Destination> fromName(const QString& name) {
    static const QHash<QString, Destination> byName = [] {
        QHash<QString, Destination> map;
        for (const Row& row : kRows) {
            // Names have to be unique in the table; inserting a repeated key replaces the earlier
            // destination, which could then no longer be found by name.
            map.insert(QString::fromLatin1(row.info.name), row.destination);
        }
        return map;
    }();
    // constFind tells an absent name apart from a present one, where value() would return a
    // default destination for both an absent name and the first enumerator.
    const auto found = byName.constFind(name);
    if (found == byName.constEnd()) {
        return std::nullopt;
    }
    return *found;
}

const QList<Destination>& railItems() {
    // Keeps the rows flagged inRail, in table order: at present the first eight, from sell to
    // lists. Moving the flag in a row is enough to change this list.
    static const QList<Destination> rail = [] {
        QList<Destination> list;
        for (const Row& row : kRows) {
            if (row.info.inRail) {
                list.append(row.destination);
            }
        }
        return list;
    }();
    return rail;
}

const QList<Destination>& railCandidates() {
    static const QList<Destination> candidates = [] {
        QList<Destination> list;
        for (const Row& row : kRows) {
            // Settings is the one destination left out. Rows already flagged inRail stay in, so
            // this list contains railItems() and is not its complement.
            if (row.destination != Destination::settings) {
                list.append(row.destination);
            }
        }
        return list;
    }();
    return candidates;
}

// Reports the requirement without checking it against anyone: profits gives viewLedger and sell
// gives none. The caller has to compare the result with the person's permissions.
std::optional<Permission> requiredPermission(Destination destination) {
    return rowOf(destination).info.requiredPermission;
}

}  // namespace velora::destinations
