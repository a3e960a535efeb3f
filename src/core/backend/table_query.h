#pragma once

#include <QString>
#include <QStringList>
#include <QUrlQuery>

#include <vector>

namespace velora::backend {

// Filters and order of a REST table request, written the way the REST
// interface reads them from the query string ("col=eq.x", "col=is.null",
// "order=col.asc.nullslast"). Values are percent-encoded by QUrlQuery, so no
// value can add a filter of its own.
class TableQuery {
public:
    TableQuery& select(QString columns);
    TableQuery& eq(const QString& column, const QString& value);
    TableQuery& neq(const QString& column, const QString& value);
    TableQuery& gt(const QString& column, const QString& value);
    TableQuery& lt(const QString& column, const QString& value);
    TableQuery& isNull(const QString& column);
    TableQuery& order(const QString& column, bool ascending = true, bool nullsLast = true);
    TableQuery& limit(int rows);

    // Throws std::invalid_argument for a column name that is not a plain
    // identifier (the names come from code, never from input).
    QUrlQuery toUrlQuery(bool withSelect = true) const;
    const QString& columns() const { return m_select; }

private:
    TableQuery& filter(const QString& column, const QString& op, const QString& value);

    QString m_select = QStringLiteral("*");
    std::vector<std::pair<QString, QString>> m_filters;
    QStringList m_order;
    int m_limit = -1;
};

}  // namespace velora::backend
