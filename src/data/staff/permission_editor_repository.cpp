/*
 * Turns a permission or discount ceiling edit into one backend function call and its outcome into
 * a PermissionEditResult. The three public setters only build the JSON parameters and a log
 * description, then hand both to call, which does the awaiting, catching and logging. A backend
 * refusal passes through failureFor to become a reason, and message later turns that reason into
 * Arabic text. No state changes here between calls, so edits need no particular order.
 */
#include "data/staff/permission_editor_repository.h"

#include "core/backend/backend_error.h"
#include "core/utils/logger.h"

namespace velora {

namespace {

using json = nlohmann::ordered_json;

const Logger& editorRepositoryLog() {
    static const Logger logger(QStringLiteral("permissions"));
    return logger;
}

// An absent value becomes an explicit JSON null, so its key is still sent.
json textOrNull(const std::optional<QString>& text) {
    return text ? json(text->toStdString()) : json(nullptr);
}

QString flagText(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// The phrases are tried in this order.
PermissionEditFailure failureFor(const QString& code, const QString& message) {
    // This one code covers several refusals, so the message text decides. For example 42501 with
    // "may not apply discounts" gives cannotDiscount, while 42501 with none of the phrases gives
    // notPermitted. The phrases must match the backend's wording, case included; a reworded
    // message would fall back to notPermitted.
    if (code == u"42501") {
        if (message.contains(u"decided by role") || message.contains(u"outside the ceiling"))
            return PermissionEditFailure::roleGated;
        if (message.contains(u"may not apply discounts"))
            return PermissionEditFailure::cannotDiscount;
        return PermissionEditFailure::notPermitted;
    }
    if (code == u"23514")
        return PermissionEditFailure::badCeiling;
    return PermissionEditFailure::unknown;
}

// Holds copies of the error's code and text, so they outlive the catch block that fills it.
struct EditorRepositoryRefusal {
    QString code;
    QString message;
};

}  // namespace

// The text depends on the failure alone and leaves `detail` out. unknown breaks out of the switch
// to the general sentence at the end.
QString PermissionEditResult::message() const {
    if (!failure)
        return QStringLiteral("حُفظت الصلاحية");
    switch (*failure) {
        case PermissionEditFailure::notPermitted:
            return QStringLiteral(
                "لا تملك صلاحية تعديل الصلاحيات، أو أن هذا الحساب مالك لا تُعدَّل صلاحياته");
        case PermissionEditFailure::roleGated:
            return QStringLiteral(
                "هذه الصلاحية تُقرّر بالدور وحده — منحها هنا لا يمنحها فعلياً، لأن الخادم يرفض "
                "العملية نفسها");
        case PermissionEditFailure::badCeiling:
            return QStringLiteral("سقف الخصم نسبة بين 0 و100");
        case PermissionEditFailure::cannotDiscount:
            return QStringLiteral(
                "هذا الحساب لا يملك «منح خصم» أصلاً — امنحها له أولاً، فالسقف يحدّد إلى أين يصل لا "
                "ما إذا كان يملكها");
        case PermissionEditFailure::offline:
            return QStringLiteral("تعديل الصلاحيات يحتاج اتصالاً — لم يُحفظ شيء");
        case PermissionEditFailure::unknown:
            break;
    }
    return QStringLiteral("تعذّر حفظ الصلاحية");
}

QCoro::Task<PermissionEditResult> PermissionEditorRepository::setRolePermission(
    QString role, Permission permission, bool allowed) const {
    const QString wire = permissions::wire(permission);
    json params = {{"p_role", role.toStdString()},
                   {"p_permission", wire.toStdString()},
                   {"p_allowed", allowed}};
    auto task = call(QStringLiteral("fn_set_role_permission"), std::move(params),
                     role + QLatin1Char('.') + wire + QStringLiteral(" = ") + flagText(allowed));
    co_return co_await std::move(task);
}

QCoro::Task<PermissionEditResult> PermissionEditorRepository::setProfilePermission(
    QString profileId, Permission permission, std::optional<bool> allowed) const {
    const QString wire = permissions::wire(permission);
    // The optional has three meanings on the wire: true grants, false denies, and an empty one is
    // sent as null. An empty value is therefore not the same as false, and the log tells them
    // apart as "role default" and "false".
    json params = {{"p_profile", profileId.toStdString()},
                   {"p_permission", wire.toStdString()},
                   {"p_allowed", allowed ? json(*allowed) : json(nullptr)}};
    const QString description = QStringLiteral("profile ") + profileId + QLatin1Char('.') + wire +
                                QStringLiteral(" = ") +
                                (allowed ? flagText(*allowed) : QStringLiteral("role default"));
    auto task = call(QStringLiteral("fn_set_profile_permission"), std::move(params), description);
    co_return co_await std::move(task);
}

QCoro::Task<PermissionEditResult> PermissionEditorRepository::setDiscountCeiling(
    std::optional<QString> role, std::optional<QString> profileId, std::optional<int> pct) const {
    json params = {{"p_role", textOrNull(role)},
                   {"p_profile", textOrNull(profileId)},
                   {"p_pct", pct ? json(*pct) : json(nullptr)}};
    // The log names the role if there is one, else the profile id. The parameters above carry both
    // keys, with null for an absent one.
    const QString description =
        QStringLiteral("ceiling ") + role.value_or(profileId.value_or(QString())) +
        QStringLiteral(" = ") + (pct ? QString::number(*pct) : QStringLiteral("role default"));
    auto task = call(QStringLiteral("fn_set_discount_ceiling"), std::move(params), description);
    co_return co_await std::move(task);
}

QCoro::Task<PermissionEditResult> PermissionEditorRepository::call(QString function, json params,
                                                                   QString description) const {
    // The handlers only record what happened; logging and the choice of result follow after the
    // try block. At most one of the two is set, and neither being set means the call went through.
    std::optional<EditorRepositoryRefusal> refusal;
    std::optional<QString> failed;
    try {
        auto request = m_backend->call(function, std::move(params));
        co_await std::move(request);
    } catch (const backend::RestError& error) {
        // A RestError keeps its code, which failureFor needs; the handler below has only a text to
        // keep.
        refusal = EditorRepositoryRefusal{error.code(), error.message()};
    } catch (const std::exception& error) {
        failed = QString::fromUtf8(error.what());
    }
    if (refusal) {
        editorRepositoryLog().warning(QStringLiteral("Permission change refused: ") +
                                      refusal->code + QLatin1Char(' ') + refusal->message);
        co_return PermissionEditResult{failureFor(refusal->code, refusal->message),
                                       refusal->message};
    }
    if (failed) {
        editorRepositoryLog().warning(QStringLiteral("Permission change failed: ") + *failed);
        // Whatever was thrown other than a RestError is reported as offline, with the exception's
        // text kept in detail.
        co_return PermissionEditResult{PermissionEditFailure::offline, failed};
    }
    editorRepositoryLog().info(QStringLiteral("Permission change applied: ") + description);
    // An empty result has no failure, which is what ok() tests for success.
    co_return PermissionEditResult{};
}

}  // namespace velora
