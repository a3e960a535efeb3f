/*
 * Renders the report as lines of equal nominal width, padded with spaces. Lines collects the
 * output and does all the measuring, clipping and padding; render feeds it the header, the closing
 * details, the layout's sections and the signature rows in reading order, then takes the finished
 * list.
 */
#include "data/documents/z_report_text.h"

#include "data/documents/document_parts_p.h"
#include "data/documents/z_report_layout.h"

namespace velora {

namespace {

class Lines {
public:
    explicit Lines(int width) : m_w(width) {}

    // QString::size() would count a character outside the basic plane as two units, which would
    // make the padding too short.
    static int length(const QString& s) { return static_cast<int>(s.toUcs4().size()); }

    QString clip(const QString& s) const {
        const auto points = s.toUcs4();
        if (points.size() <= m_w) {
            return s;
        }
        // Cutting the code points instead of the QString keeps a surrogate pair from being split.
        return QString::fromUcs4(reinterpret_cast<const char32_t*>(points.constData()), m_w);
    }
    void centre(const QString& s) {
        const QString c = clip(s);
        // At width 32 the eight characters of "Z REPORT" get 12 spaces in front. An odd remainder
        // rounds down, and nothing is padded after the text.
        m_out.append(QString(std::max(0, (m_w - length(c)) / 2), QLatin1Char(' ')) + c);
    }
    void right(const QString& s) {
        const QString c = clip(s);
        m_out.append(QString(std::max(0, m_w - length(c)), QLatin1Char(' ')) + c);
    }
    void row(const QString& label, const QString& value) {
        // At least one space must separate the two. At width 32, a label of 10 and a value of 12
        // leave a gap of 10; a label of 20 and a value of 12 leave 0, so the value moves to a line
        // of its own, aligned right.
        const int gap = m_w - length(label) - length(value);
        if (gap >= 1) {
            m_out.append(label + QString(gap, QLatin1Char(' ')) + value);
            return;
        }
        m_out.append(clip(label));
        right(value);
    }
    void repeat(QChar c) { m_out.append(QString(std::max(0, m_w), c)); }
    void append(const QString& s) { m_out.append(s); }

    // Moves the list out, so it is called once, after the last line.
    QStringList take() { return std::move(m_out); }

private:
    int m_w;
    QStringList m_out;
};

}  // namespace

QStringList ZReportText::render(const ZReport& r, int width) {
    Lines out(width);
    out.centre(r.pharmacyName);
    if (r.address) {
        out.centre(*r.address);
    }
    if (r.phone) {
        out.centre(*r.phone);
    }
    if (r.licenseNo) {
        out.centre(QStringLiteral("إجازة ") + *r.licenseNo);
    }
    out.repeat(QLatin1Char('='));
    out.centre(QStringLiteral("تقرير إغلاق اليوم"));
    out.centre(QStringLiteral("Z REPORT"));
    out.repeat(QLatin1Char('='));
    out.row(QStringLiteral("تاريخ العمل"), r.businessDate);
    out.row(QStringLiteral("وقت الإغلاق"), document_parts::stamp(r.closedAt));
    out.row(QStringLiteral("أغلقها"), r.closedByName);
    out.row(QStringLiteral("الجهاز"), r.terminalCode);
    if (r.firstDocNo && r.lastDocNo) {
        out.row(QStringLiteral("من"), *r.firstDocNo);
        out.row(QStringLiteral("إلى"), *r.lastDocNo);
    }
    for (const ZSection& section : ZReportLayout::of(r)) {
        out.repeat(QLatin1Char('-'));
        out.append(section.title);
        for (const ZLine& line : section.lines) {
            // Emphasis and warning have no form in plain text, so only the label and value are
            // used.
            out.row(line.label, line.value);
        }
    }
    const QString line16(16, QLatin1Char('_'));
    out.repeat(QLatin1Char('='));
    out.append(QString());
    out.row(QStringLiteral("التوقيع"), line16);
    out.append(QString());
    out.row(QStringLiteral("المراجعة"), line16);
    out.append(QString());
    out.centre(QStringLiteral("لا يمكن تعديل هذا اليوم"));
    return out.take();
}

}  // namespace velora
