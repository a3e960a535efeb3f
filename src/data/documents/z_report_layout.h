#pragma once

#include <QList>
#include <QString>

#include <cstdint>
#include <functional>

#include "data/documents/z_report.h"

namespace velora {

struct ZLine {
    QString label;
    // Already formatted.
    QString value;
    // A total: larger and bold.
    bool emphasis = false;
    // In the warning colour, bold on paper.
    bool warning = false;
    bool operator==(const ZLine&) const = default;
};

struct ZSection {
    QString title;
    QList<ZLine> lines;
    bool operator==(const ZSection&) const = default;
};

// Which lines a Z report shows, in which order, under which headings: the one
// layout behind the paper, the closed-day card and the text preview.
class ZReportLayout {
public:
    using Money = std::function<QString(std::int64_t)>;

    // The counted line of a drawer that was not counted.
    static inline const QString kNotCounted = QStringLiteral("دون عدّ");

    // `money` formats amounts and counts alike (grouped "#,##0" by default).
    static QList<ZSection> of(const ZReport& report, const Money& money = {});
};

}  // namespace velora
