#pragma once

// GoogleTest printers for the Qt values the tests compare, so that a failed
// EXPECT_EQ reads "expected: "٧٬٢٥٠ د.ع"" rather than a dump of bytes. They
// live in the values' own (global) namespace, where GoogleTest looks for them.

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QUrl>
#include <QVariant>

#include <ostream>

inline void PrintTo(const QString& value, std::ostream* os) {
    *os << '"' << value.toStdString() << '"';
}
inline void PrintTo(const QByteArray& value, std::ostream* os) {
    *os << "QByteArray(\"" << value.toStdString() << "\")";
}
inline void PrintTo(const QStringList& value, std::ostream* os) {
    *os << '{';
    for (qsizetype i = 0; i < value.size(); ++i)
        *os << (i ? ", \"" : "\"") << value[i].toStdString() << '"';
    *os << '}';
}
inline void PrintTo(const QDate& value, std::ostream* os) {
    *os << (value.isValid() ? value.toString(Qt::ISODate).toStdString() : "QDate(invalid)");
}
inline void PrintTo(const QTime& value, std::ostream* os) {
    *os << (value.isValid() ? value.toString(Qt::ISODateWithMs).toStdString() : "QTime(invalid)");
}
inline void PrintTo(const QDateTime& value, std::ostream* os) {
    *os << (value.isValid() ? value.toString(Qt::ISODateWithMs).toStdString()
                            : "QDateTime(invalid)");
}
inline void PrintTo(const QUrl& value, std::ostream* os) {
    *os << value.toString().toStdString();
}
inline void PrintTo(const QVariant& value, std::ostream* os) {
    *os << "QVariant(" << value.typeName() << ", " << value.toString().toStdString() << ')';
}
