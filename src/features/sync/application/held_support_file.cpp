/*
 * Prepares the content of a held transaction's support file. factsOf turns the transaction into
 * labelled lines, with a dash for missing text, and withoutSecrets blanks credentials in a text by
 * pattern. Neither calls the other, and both work on their argument alone.
 */
#include "features/sync/application/held_support_file.h"

#include <QRegularExpression>

namespace velora::held_support_file {

SupportFacts factsOf(const sync::QuarantinedTransaction& txn) {
    // targetId is tried only when docNo is absent; a docNo that is present but empty ends as the
    // dash.
    QString document = txn.docNo().value_or(txn.targetId.value_or(QString()));
    if (document.isEmpty())
        document = QStringLiteral("-");
    const auto orDash = [](const std::optional<QString>& text) {
        return text && !text->isEmpty() ? *text : QStringLiteral("-");
    };
    // With no sqlstate and the message "denied", the refusal reads "-: denied".
    return {
        {QStringLiteral("case"), txn.id},
        {QStringLiteral("document"),
         sync::quarantined_kind::name(txn.kind()) + QLatin1Char(' ') + document},
        {QStringLiteral("cause"), sync::quarantine_cause::name(txn.diagnosis().cause)},
        {QStringLiteral("refusal"),
         orDash(txn.sqlstate) + QStringLiteral(": ") + orDash(txn.message)},
        {QStringLiteral("attempts"), QString::number(txn.attempts)},
        {QStringLiteral("held since"), txn.createdAt.toUTC().toString(Qt::ISODateWithMs)},
    };
}

QString withoutSecrets(const QString& text) {
    static const QRegularExpression jwt(
        QStringLiteral(R"(eyJ[A-Za-z0-9_-]{4,}\.[A-Za-z0-9_-]{4,}\.[A-Za-z0-9_-]*)"));
    static const QRegularExpression bearer(QStringLiteral(R"((Bearer)\s+[A-Za-z0-9._~+/=-]+)"),
                                           QRegularExpression::CaseInsensitiveOption);
    // A named value: "pin_hash": "…", access_token=…, apikey: …
    static const QRegularExpression named(
        QStringLiteral(R"((["']?)\b((?:access|refresh|session|auth)?_?token|api_?key|anon_?key|)"
                       R"(service_?role(?:_key)?|db_?key|key|password|passwd|secret|)"
                       R"(pin_?hash|pin_?salt|pin)\b\1(\s*[:=]\s*)("[^"]*"|'[^']*'|[^\s,;&}\]]+))"),
        QRegularExpression::CaseInsensitiveOption);
    QString out = text;
    // Tokens go first: "Bearer eyJ…" becomes "Bearer [removed]", which the next pattern passes
    // over because "[" is outside its character set.
    out.replace(jwt, QStringLiteral("[removed]"));
    out.replace(bearer, QStringLiteral("\\1 [removed]"));
    // Group 1 is the optional quote around the name, so "pin": "12 34" becomes "pin": [removed].
    out.replace(named, QStringLiteral("\\1\\2\\1\\3[removed]"));
    return out;
}

}  // namespace velora::held_support_file
