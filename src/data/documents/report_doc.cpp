/*
 * Works out the dates a report covers and turns its choices, cells and title data into text.
 * reportRangeWindow fixes both ends as ISO strings, and ReportDoc builds its file name and range
 * label from the strings stored in its window, with no further calendar work. The Arabic labels
 * are for display, while the toString forms are fixed English identifiers.
 */
#include "data/documents/report_doc.h"
#include "domain/common/bidi_text.h"

namespace velora {

namespace {

QString isoDate(QDate d) {
    return d.toString(QStringLiteral("yyyy-MM-dd"));
}

// Year, month and day normalised as calendar arithmetic does: months past
// either end roll the year, days past the month's end run into the next.
QDate normalised(int year, int month, int day) {
    // Rolling the month moves the year with it: February 2025 less three months arrives as month
    // -1 and becomes month 11 of 2024.
    while (month <= 0) {
        month += 12;
        --year;
    }
    while (month > 12) {
        month -= 12;
        ++year;
    }
    // Counting days from the first keeps the date valid: QDate(2025, 2, 31) would be invalid,
    // whereas 1 February plus 30 days is 3 March.
    return QDate(year, month, 1).addDays(day - 1);
}

}  // namespace

QString reportRangeLabel(ReportRange range) {
    switch (range) {
        case ReportRange::today:
            return QStringLiteral("اليوم");
        case ReportRange::week:
            return QStringLiteral("الأسبوع الحالي");
        case ReportRange::month:
            return QStringLiteral("الشهر الحالي");
        case ReportRange::quarter:
            return QStringLiteral("آخر ٣ أشهر");
        case ReportRange::year:
            return QStringLiteral("السنة");
    }
    return {};
}

ReportWindow reportRangeWindow(ReportRange range, QDate d) {
    QDate from = d;
    switch (range) {
        case ReportRange::today:
            break;
        // Adding 7 before the last modulo keeps the step back from going negative: Wednesday is 3,
        // so -3 % 7 + 7 goes 4 days back to Saturday, and Saturday itself gives 0.
        case ReportRange::week:
            // Monday 1 … Sunday 7; the week starts on Saturday (6).
            from = d.addDays(-(((d.dayOfWeek() - 6) % 7 + 7) % 7));
            break;
        case ReportRange::month:
            from = QDate(d.year(), d.month(), 1);
            break;
        case ReportRange::quarter:
            from = normalised(d.year(), d.month() - 3, d.day());
            break;
        case ReportRange::year:
            from = QDate(d.year(), 1, 1);
            break;
    }
    return {isoDate(from), isoDate(d)};
}

QString reportDetailLabel(ReportDetail detail) {
    return detail == ReportDetail::summary ? QStringLiteral("ملخص") : QStringLiteral("تفصيلي");
}

QString reportFormatLabel(ReportFormat format) {
    return format == ReportFormat::pdf ? QStringLiteral("PDF") : QStringLiteral("Excel");
}

QString reportFormatExtension(ReportFormat format) {
    return format == ReportFormat::pdf ? QStringLiteral("pdf") : QStringLiteral("xlsx");
}

QString toString(ReportRange range) {
    // The enum value is the index, so the names must stay in the enumerators' order, with one for
    // each.
    static const char* names[] = {"today", "week", "month", "quarter", "year"};
    return QStringLiteral("ReportRange.") + QLatin1String(names[static_cast<int>(range)]);
}

QString toString(ReportDetail detail) {
    return QStringLiteral("ReportDetail.") +
           (detail == ReportDetail::summary ? QStringLiteral("summary") : QStringLiteral("full"));
}

QString toString(ReportFormat format) {
    return QStringLiteral("ReportFormat.") +
           (format == ReportFormat::pdf ? QStringLiteral("pdf") : QStringLiteral("excel"));
}

QString ReportCell::display() const {
    if (!text.isEmpty()) {
        return text;
    }
    // Presence decides, not value: an amount of 0 prints "0".
    if (amount) {
        return QString::number(*amount);
    }
    if (percent) {
        QString s = QString::number(*percent, 'g', 17);
        // The shortest form that reads back as the same number.
        for (int precision = 1; precision <= 17; ++precision) {
            const QString candidate = QString::number(*percent, 'g', precision);
            if (candidate.toDouble() == *percent) {
                s = candidate;
                break;
            }
        }
        // The shortest form can carry an exponent: 10.0 already matches at one digit as "1e+01".
        // Fixed notation makes it "10.000000", the trim stops at the point with "10.", and the
        // last step completes "10.0". Values that come through here keep at most six decimals.
        if (s.contains(QLatin1Char('e')) || s.contains(QLatin1Char('E'))) {
            s = QString::number(*percent, 'f', 6);
            while (s.endsWith(QLatin1Char('0'))) {
                s.chop(1);
            }
        }
        if (!s.contains(QLatin1Char('.'))) {
            s += QStringLiteral(".0");
        } else if (s.endsWith(QLatin1Char('.'))) {
            s += QLatin1Char('0');
        }
        return s;
    }
    return {};
}

QString ReportDoc::fileName() const {
    const QString dates =
        (asOf || window.from == window.to) ? window.to : window.from + QLatin1Char('_') + window.to;
    QString name = slug + QLatin1Char('-') + dates;
    if (detail == ReportDetail::full) {
        name += QStringLiteral("-detailed");
    }
    return name;
}

namespace {

// A date inside the Arabic label keeps its own left-to-right order.
QString day(const QString& date) {
    return isolate(date);
}

}  // namespace

QString ReportDoc::rangeLabel() const {
    if (asOf) {
        return QStringLiteral("بتاريخ ") + day(window.to);
    }
    if (window.from == window.to) {
        return reportRangeLabel(range) + QStringLiteral(" · ") + day(window.to);
    }
    return reportRangeLabel(range) + QStringLiteral(" · ") + day(window.from) +
           QStringLiteral(" إلى ") + day(window.to);
}

}  // namespace velora
