/*
 * Collects the columns, filters, order and row limit of a table request through chained calls and
 * turns them into a query string at the end. Column names are checked as they are added, so a bad
 * one throws from the chained call and toUrlQuery() only has to encode. Filters and sort keys keep
 * the order in which they were added.
 */
#include "core/backend/table_query.h"

#include <QRegularExpression>

#include <stdexcept>

namespace velora::backend {

namespace {
void requireIdentifier(const QString& name) {
    static const QRegularExpression identifier(QStringLiteral("^[a-z_][a-z0-9_]*$"));
    if (!identifier.match(name).hasMatch()) {
        throw std::invalid_argument("not a column name: " + name.toStdString());
    }
}
}  // namespace

// Each comma-separated piece must be "*" or an identifier, so an empty list or a doubled comma
// throws. Blanks around names are dropped: "id, name" is stored as "id,name".
TableQuery& TableQuery::select(QString columns) {
    for (const QString& column : columns.split(QLatin1Char(','))) {
        const QString name = column.trimmed();
        if (name != QLatin1String("*")) {
            requireIdentifier(name);
        }
    }
    m_select = columns.remove(QLatin1Char(' '));
    return *this;
}

// Stores the pair that becomes one query item: column "age", op "gt" and value "5" give "age" and
// "gt.5". A second filter on the same column is added and does not replace the first.
TableQuery& TableQuery::filter(const QString& column, const QString& op, const QString& value) {
    requireIdentifier(column);
    m_filters.emplace_back(column, op + QLatin1Char('.') + value);
    return *this;
}

TableQuery& TableQuery::eq(const QString& column, const QString& value) {
    return filter(column, QStringLiteral("eq"), value);
}
TableQuery& TableQuery::neq(const QString& column, const QString& value) {
    return filter(column, QStringLiteral("neq"), value);
}
TableQuery& TableQuery::gt(const QString& column, const QString& value) {
    return filter(column, QStringLiteral("gt"), value);
}
TableQuery& TableQuery::lt(const QString& column, const QString& value) {
    return filter(column, QStringLiteral("lt"), value);
}
TableQuery& TableQuery::isNull(const QString& column) {
    return filter(column, QStringLiteral("is"), QStringLiteral("null"));
}

TableQuery& TableQuery::order(const QString& column, bool ascending, bool nullsLast) {
    requireIdentifier(column);
    m_order << column + (ascending ? QStringLiteral(".asc") : QStringLiteral(".desc")) +
                   (nullsLast ? QStringLiteral(".nullslast") : QStringLiteral(".nullsfirst"));
    return *this;
}

TableQuery& TableQuery::limit(int rows) {
    m_limit = rows;
    return *this;
}

QUrlQuery TableQuery::toUrlQuery(bool withSelect) const {
    QUrlQuery query;
    // Every value is fully encoded: a "&", "=" or "," inside a value stays
    // part of that value.
    const auto encode = [](const QString& text) {
        return QString::fromLatin1(QUrl::toPercentEncoding(text, "."));
    };
    if (withSelect) {
        // "*" and "," stay readable here because they are the list's own syntax, and select() has
        // already checked the names.
        query.addQueryItem(QStringLiteral("select"),
                           QString::fromLatin1(QUrl::toPercentEncoding(m_select, "*,")));
    }
    for (const auto& [column, condition] : m_filters) {
        query.addQueryItem(column, encode(condition));
    }
    if (!m_order.isEmpty()) {
        query.addQueryItem(QStringLiteral("order"), m_order.join(QLatin1Char(',')));
    }
    // Zero is sent as a real limit; a negative number, like the initial -1, means no limit item.
    if (m_limit >= 0) {
        query.addQueryItem(QStringLiteral("limit"), QString::number(m_limit));
    }
    return query;
}

}  // namespace velora::backend
