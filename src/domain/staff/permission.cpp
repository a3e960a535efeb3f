/*
 * Keeps one table row per permission and answers from it for a permission's texts, area and wire
 * name. Lookups by value index kEntries with the enum's number, so the rows must stand in enum
 * order and fill kPermissionCount. The wire names are not written out: wireNames() derives them
 * once from the names in the table and holds both directions, for wire() and fromWire(). A new
 * permission therefore needs an enumerator, a row at the same position and a higher count.
 */
#include "domain/staff/permission.h"

#include <QHash>

namespace velora {

namespace {

// One row of kEntries. The texts are UTF-8, which is why label() and hint() convert them with
// fromUtf8. Rows of one area need not be adjacent: voidVoucher belongs to the drawer but stands
// among stock rows.
struct Entry {
    Permission permission;
    const char* name;  // the value's name; the wire name is derived from it
    PermissionArea area;
    const char* label;
    const char* hint;
};

using A = PermissionArea;
using P = Permission;

// clang-format off
const Entry kEntries[kPermissionCount] = {
    {P::sell, "sell", A::selling, "البيع", "يسجّل فاتورة بيع على هذا الجهاز"},
    {P::applyDiscount, "applyDiscount", A::selling, "منح خصم", "ينزّل السعر للمشتري من نفسه، حتى النسبة المسموحة له"},
    {P::returnSale, "returnSale", A::selling, "إرجاع مبيعات", "يستلم مرتجعاً ويعيد ثمنه من الدرج"},
    {P::reprintReceipt, "reprintReceipt", A::selling, "إعادة طباعة وصل", "يطبع وصلاً صدر سابقاً مرة أخرى"},
    {P::openShift, "openShift", A::drawer, "فتح جلسة", "يفتح جلسة على الدرج ويبدأ البيع"},
    {P::closeOwnShift, "closeOwnShift", A::drawer, "إقفال جلسته", "يسلّم الجلسة التي فتحها هو"},
    {P::closeAnyShift, "closeAnyShift", A::drawer, "إقفال جلسة غيره", "يسلّم جلسة موظف آخر — لمن يبقى بعد انصراف زميله"},
    {P::closeDay, "closeDay", A::drawer, "إقفال اليوم", "يختم اليوم ويصدر تقرير Z — بعده لا تُعدَّل فواتير اليوم"},
    {P::reopenDay, "reopenDay", A::drawer, "فتح يوم مُقفل", "يعيد فتح يوم مختوم لإصلاح خطأ"},
    {P::printZ, "printZ", A::drawer, "طباعة تقرير Z", "يطبع تقرير Z لأي يوم مختوم"},
    {P::moveCash, "moveCash", A::drawer, "تحريك النقد بين الدرج والخزنة", "يُدخل فكة من الخزنة أو يُخرج نقداً إليها"},
    {P::approveNegativeStock, "approveNegativeStock", A::overrides, "اعتماد بيع برصيد سالب", "يأذن ببيع مادة رصيدها في النظام صفر"},
    {P::approveCreditLimit, "approveCreditLimit", A::overrides, "اعتماد تجاوز سقف الدين", "يأذن بدين يتجاوز سقف العميل"},
    {P::approveExpiredDispense, "approveExpiredDispense", A::overrides, "اعتماد صرف منتهي الصلاحية", "يأذن بصرف دفعة انتهت صلاحيتها"},
    {P::approveBatchSubstitution, "approveBatchSubstitution", A::overrides, "اعتماد تبديل الدفعة", "يأذن بصرف دفعة غير التي اختارها النظام"},
    {P::approveBelowCost, "approveBelowCost", A::overrides, "اعتماد البيع دون الكلفة", "يأذن ببيع بسعر أقل من كلفة الدفعة"},
    {P::approveDiscount, "approveDiscount", A::overrides, "اعتماد خصم فوق السقف", "يأذن بخصم يتجاوز النسبة المسموحة للموظف"},
    {P::receiveStock, "receiveStock", A::stock, "استلام قوائم الشراء", "يستلم قائمة شراء ويُدخلها المخزن"},
    {P::transferStock, "transferStock", A::stock, "النقل بين المخازن", "ينقل مواد من مخزن إلى آخر"},
    {P::countStock, "countStock", A::stock, "الجرد", "يجري جرداً ويثبّت فروقاته"},
    {P::reportWaste, "reportWaste", A::stock, "تسجيل التالف", "يسجّل مادة تالفة أو مكسورة"},
    {P::approveWaste, "approveWaste", A::stock, "اعتماد التالف", "يعتمد شطب التالف من المخزون"},
    {P::voidVoucher, "voidVoucher", A::drawer, "إلغاء وصل", "يلغي وصل قبض أو دفع: يُعكس المبلغ على الرصيد والصندوق"},
    {P::voidPurchaseReturn, "voidPurchaseReturn", A::stock, "إلغاء إرجاع شراء", "يلغي مستند إرجاع: تعود المواد إلى المخزن ويُعكس المبلغ على المذخر"},
    {P::manageProducts, "manageProducts", A::masterData, "إدارة المواد", "يضيف مادة أو يعدّل سعرها وبياناتها"},
    {P::manageKits, "manageKits", A::masterData, "إدارة المجموعات", "ينشئ المجموعات ويعدّلها ويحذفها — استخدامها في البيع لا يحتاج صلاحية"},
    {P::manageParties, "manageParties", A::masterData, "إدارة العملاء والمذاخر", "يضيف عميلاً أو مذخراً ويعدّل بياناته"},
    {P::manageWarehouses, "manageWarehouses", A::masterData, "إدارة المخازن", "يضيف مخزناً أو يعدّله"},
    {P::manageTerminals, "manageTerminals", A::masterData, "إدارة نقاط البيع", "يضيف نقطة بيع أو يوقفها"},
    {P::viewReports, "viewReports", A::administration, "الاطلاع على التقارير", "يفتح تقارير المبيعات والحركة"},
    {P::viewLedger, "viewLedger", A::administration, "الاطلاع على الأرباح والدفاتر", "يرى الأرباح والكلف ودفاتر الحسابات"},
    {P::manageStaff, "manageStaff", A::administration, "إدارة الموظفين والصلاحيات", "يضيف موظفاً ويعدّل صلاحياته"},
    {P::manageSettings, "manageSettings", A::administration, "إعدادات النظام", "يعدّل إعدادات النظام"},
    {P::resolveQuarantine, "resolveQuarantine", A::administration, "معالجة الحجر المزامن", "يعالج الحركات التي رفضها الخادم"},
    {P::viewAuditLog, "viewAuditLog", A::administration, "عرض سجل النشاط", "يفتح سجل إعادة فتح الأيام وتعديل الأسعار والإلغاءات والدخول والخصومات — يمنحها الحساب الرئيسي وحده"},
    {P::writeOffRepBonus, "writeOffRepBonus", A::masterData, "شطب بونص المندوبين", "يشطب بونص مندوب من رصيده"},
};
// clang-format on

const Entry& entry(Permission permission) {
    // The enum's number is the index, with no search. A row out of place would give another
    // permission's label, area and hint, while its wire name, filed under the row's own permission
    // field, would still be right.
    return kEntries[static_cast<std::size_t>(permission)];
}

// Turns each capital into an underscore and its small letter: "closeOwnShift" gives
// "close_own_shift". Capitals are handled singly, so two in a row would give two underscores, and
// a capital at the start would put an underscore in front.
QString snakeCase(const char* name) {
    QString out;
    for (const char* c = name; *c != '\0'; ++c) {
        if (*c >= 'A' && *c <= 'Z') {
            out += QLatin1Char('_');
            out += QLatin1Char(static_cast<char>(*c - 'A' + 'a'));
        } else {
            out += QLatin1Char(*c);
        }
    }
    return out;
}

// Both directions of the wire mapping: an array indexed by the enum's number and a hash keyed by
// the wire text.
struct WireNames {
    std::array<QString, kPermissionCount> byValue;
    QHash<QString, Permission> byWire;
};

// Built on the first call and kept for the whole run; C++ makes the initialisation of a local
// static thread-safe. Both containers are filled from the same row, so fromWire(wire(p)) gives p
// back as long as no two names are equal.
const WireNames& wireNames() {
    static const WireNames names = [] {
        WireNames n;
        for (const Entry& e : kEntries) {
            n.byValue[static_cast<std::size_t>(e.permission)] = snakeCase(e.name);
            n.byWire.insert(snakeCase(e.name), e.permission);
        }
        return n;
    }();
    return names;
}

}  // namespace

namespace permissions {

// Copies the permission column of kEntries, so callers see the table's order. The owner's ceiling
// is built from this list, and the manager's from the owner's.
const std::array<Permission, kPermissionCount>& all() {
    static const std::array<Permission, kPermissionCount> values = [] {
        std::array<Permission, kPermissionCount> v{};
        for (std::size_t i = 0; i < kPermissionCount; ++i)
            v[i] = kEntries[i].permission;
        return v;
    }();
    return values;
}

QString wire(Permission permission) {
    return wireNames().byValue[static_cast<std::size_t>(permission)];
}

// The match is exact and case-sensitive: "print_z" is found, "printZ" and an empty text are not.
// The iterator test keeps unknown text apart from a real result; a plain value() lookup would
// return the zero enumerator, sell.
std::optional<Permission> fromWire(const QString& wire) {
    const auto& byWire = wireNames().byWire;
    auto it = byWire.constFind(wire);
    if (it == byWire.constEnd())
        return std::nullopt;
    return *it;
}

QString label(Permission permission) {
    return QString::fromUtf8(entry(permission).label);
}

PermissionArea area(Permission permission) {
    return entry(permission).area;
}

QString hint(Permission permission) {
    return QString::fromUtf8(entry(permission).hint);
}

// The switch has no default, so a compiler can warn when a new area lacks a label. The empty text
// at the end serves a value that no case names.
QString areaLabel(PermissionArea area) {
    switch (area) {
        case PermissionArea::selling:
            return QStringLiteral("البيع");
        case PermissionArea::drawer:
            return QStringLiteral("الصندوق واليوم");
        case PermissionArea::overrides:
            return QStringLiteral("الموافقات");
        case PermissionArea::stock:
            return QStringLiteral("المخزون");
        case PermissionArea::masterData:
            return QStringLiteral("البيانات الأساسية");
        case PermissionArea::administration:
            return QStringLiteral("الإدارة");
    }
    return {};
}

}  // namespace permissions

}  // namespace velora
