/*
 * Reads scanned codes: GS1 element strings are split into fields, and plain barcodes are
 * normalised, spelled out and checked. Parsing strips a prefix and leading separators, lets Reader
 * search for a split that uses up the whole text, then keeps the result only if it has AI 01 or
 * enough other evidence. The barcode helpers do without that search but share its digit and
 * check-digit tests. Nothing but constant tables outlives a call.
 */
#include "domain/catalogue/gs1.h"

#include <QHash>

#include <map>
#include <vector>

namespace velora {

namespace {

constexpr QChar kGs(0x1D);

// The number of characters that follow each AI. No code listed here or in variableLengths begins
// with another, so at any position at most one of the lengths two, three and four matches an AI.
const QHash<QString, int>& fixedLengths() {
    static const QHash<QString, int> map{
        {QStringLiteral("00"), 18}, {QStringLiteral("01"), 14},  {QStringLiteral("02"), 14},
        {QStringLiteral("11"), 6},  {QStringLiteral("12"), 6},   {QStringLiteral("13"), 6},
        {QStringLiteral("15"), 6},  {QStringLiteral("16"), 6},   {QStringLiteral("17"), 6},
        {QStringLiteral("20"), 2},  {QStringLiteral("7003"), 10}};
    return map;
}

const QHash<QString, int>& variableLengths() {
    static const QHash<QString, int> map{{QStringLiteral("10"), 20},  {QStringLiteral("21"), 20},
                                         {QStringLiteral("30"), 8},   {QStringLiteral("240"), 30},
                                         {QStringLiteral("241"), 30}, {QStringLiteral("710"), 20},
                                         {QStringLiteral("711"), 20}, {QStringLiteral("712"), 20},
                                         {QStringLiteral("713"), 20}, {QStringLiteral("714"), 20}};
    return map;
}

bool mustBeDigits(const QString& ai) {
    static const QStringList list{"00", "01", "02", "11", "12", "13",
                                  "15", "16", "17", "20", "30", "7003"};
    return list.contains(ai);
}

const QStringList& dateAis() {
    static const QStringList list{"11", "12", "13", "15", "16", "17"};
    return list;
}

// Accepts ASCII digits only, unlike QChar::isDigit, which takes other scripts' digits too. Empty
// text passes, so callers check the length or emptiness themselves.
bool allDigits(QStringView text) {
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

std::optional<QDate> readDate(const QString& value) {
    if (value.size() != 6 || !allDigits(value))
        return std::nullopt;
    const int yy = value.mid(0, 2).toInt();
    const int mm = value.mid(2, 2).toInt();
    const int dd = value.mid(4, 2).toInt();
    if (mm < 1 || mm > 12)
        return std::nullopt;
    // Two-digit years land in 2000 to 2099. Day 00 stands for the end of the month: "270200" gives
    // 28 February 2027, while "270230" gives none.
    const int year = 2000 + yy;
    if (dd == 0)
        return QDate(year, mm, QDate(year, mm, 1).daysInMonth());
    const QDate date(year, mm, dd);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

// Depth-first reading of the element string; keeps the first complete
// reading. Every call spends one step of the shared budget.
class Reader {
public:
    Reader(const QString& text, bool separated, int budget)
        : m_text(text), m_separated(separated), m_budget(budget) {}

    // Tries to split the text from p to its end, adding fields to m_values as it goes and removing
    // each one whose remainder cannot be read. On success the fields stay in place; on failure
    // m_values is as it was at entry.
    bool read(qsizetype p) {
        const qsizetype size = m_text.size();
        if (p >= size)
            return true;
        if (m_budget <= 0)
            return false;
        --m_budget;
        if (m_text[p] == kGs)
            return read(p + 1);
        for (int c = 2; c <= 4; ++c) {
            if (size - p < c)
                break;
            const QString ai = m_text.mid(p, c);
            if (has(ai))
                continue;
            const qsizetype after = p + c;
            if (const auto fixed = fixedLengths().constFind(ai);
                fixed != fixedLengths().constEnd()) {
                const int length = *fixed;
                if (size - after < length)
                    continue;
                const QString value = m_text.mid(after, length);
                if (mustBeDigits(ai) && !allDigits(value))
                    continue;
                if (ai == QLatin1String("01") && !gtinCheckDigitOk(value))
                    continue;
                m_values.emplace_back(ai, value);
                if (read(after + length))
                    return true;
                m_values.pop_back();
                continue;
            }
            const auto variable = variableLengths().constFind(ai);
            if (variable == variableLengths().constEnd())
                continue;
            const qsizetype longest = std::min<qsizetype>(*variable, size - after);
            // Shorter values come first. In a text ending "10AB17271231" the batch "A" fails
            // because no AI starts at "B", then "AB" leaves 17 with "271231", which completes the
            // reading.
            for (qsizetype j = 1; j <= longest; ++j) {
                if (m_text[after + j - 1] == kGs)
                    break;
                const qsizetype end = after + j;
                // Once the text has separators, a variable field has to run up to one or to the
                // end. The same ending would then skip "AB" and take "AB17271231" as the batch.
                if (m_separated && end < size && m_text[end] != kGs)
                    continue;
                const QString value = m_text.mid(after, j);
                if (mustBeDigits(ai) && !allDigits(value))
                    continue;
                m_values.emplace_back(ai, value);
                if (read(end))
                    return true;
                m_values.pop_back();
            }
        }
        return false;
    }

    bool has(const QString& ai) const {
        for (const auto& [a, v] : m_values) {
            if (a == ai)
                return true;
        }
        return false;
    }
    std::optional<QString> value(const char* ai) const {
        for (const auto& [a, v] : m_values) {
            if (a == QLatin1String(ai))
                return v;
        }
        return std::nullopt;
    }
    const std::vector<std::pair<QString, QString>>& values() const { return m_values; }

private:
    // Borrowed: the text has to outlive the reader.
    const QString& m_text;
    bool m_separated;
    int m_budget;
    // Insertion order kept: the reading as found.
    std::vector<std::pair<QString, QString>> m_values;
};

}  // namespace

std::optional<Gs1Scan> parseGs1(const QString& input) {
    return gs1::parseWithBudget(input, gs1::kStepBudget);
}

std::optional<Gs1Scan> gs1::parseWithBudget(const QString& input, int budget) {
    QString text = input.trimmed();
    for (const char* id : {"]d2", "]C1", "]e0", "]Q3"}) {
        if (text.startsWith(QLatin1String(id))) {
            text.remove(0, 3);
            break;
        }
    }
    // Leading separators go before `separated` is computed. Otherwise a single one at the front
    // would switch on the stricter rule for variable fields, and a batch would swallow the fields
    // after it.
    qsizetype lead = 0;
    while (lead < text.size() && text[lead] == kGs)
        ++lead;
    text.remove(0, lead);
    if (text.size() < 8)
        return std::nullopt;
    const bool separated = text.contains(kGs);
    Reader reader(text, separated, budget);
    if (!reader.read(0))
        return std::nullopt;
    if (!reader.has(QStringLiteral("01"))) {
        // Digits can split into fields by chance, so without AI 01 a text needs 15 characters, two
        // fields and a real date. "17271231" reads as one dated field but is turned down for its
        // length.
        if (text.size() < 15 || reader.values().size() < 2)
            return std::nullopt;
        bool dated = false;
        for (const auto& [ai, value] : reader.values()) {
            if (dateAis().contains(ai) && readDate(value))
                dated = true;
        }
        if (!dated)
            return std::nullopt;
    }
    Gs1Scan scan;
    scan.gtin = reader.value("01");
    scan.batch = reader.value("10");
    // The search checks only that AI 17 has six digits, so "271301" is accepted as a field and the
    // expiry stays none.
    if (const auto expiry = reader.value("17"))
        scan.expiry = readDate(*expiry);
    return scan;
}

QString normaliseGtin(const QString& code) {
    const QString trimmed = code.trimmed();
    // Blanks that the zeros uncover go with them ("00 12" is "12", not " 12"),
    // so that a normalised code comes back unchanged.
    qsizetype start = 0;
    while (start < trimmed.size() &&
           (trimmed[start] == QLatin1Char('0') || trimmed[start].isSpace()))
        ++start;
    if (start == trimmed.size())
        return trimmed;
    return trimmed.mid(start);
}

QStringList gtinSpellings(const QString& code) {
    QStringList forms;
    const auto add = [&forms](const QString& form) {
        if (!forms.contains(form))
            forms.append(form);
    };
    add(code.trimmed());
    const QString normalised = normaliseGtin(code);
    add(normalised);
    // For "012345678905" the list starts with that text and "12345678905". Padding to 8 is
    // skipped, padding to 12 repeats the first entry, and 13 and 14 add two more, making four.
    for (int length : {8, 12, 13, 14}) {
        if (length > normalised.size())
            add(normalised.rightJustified(length, QLatin1Char('0')));
    }
    return forms;
}

QStringList barcodeMatchForms(const QString& code) {
    const QString trimmed = code.trimmed();
    if (!trimmed.isEmpty() && allDigits(trimmed))
        return gtinSpellings(trimmed);
    return {code};
}

bool gtinCheckDigitOk(const QString& code) {
    if (code.size() < 8 || !allDigits(code))
        return false;
    int sum = 0;
    // Weights 3 and 1 alternate leftwards from the digit before the check digit. For "12345670"
    // the sum is 60, and the outer % 10 below turns 10 - 0 into 0, which matches the last digit.
    int weight = 3;
    for (qsizetype i = code.size() - 2; i >= 0; --i) {
        sum += (code[i].unicode() - u'0') * weight;
        weight = weight == 3 ? 1 : 3;
    }
    const int check = (10 - sum % 10) % 10;
    return code.back().unicode() - u'0' == check;
}

std::optional<QString> barcodeLinkProblem(const QString& input) {
    // Trimming comes first so that a line end after the code is not mistaken for a control
    // character.
    const QString code = input.trimmed();
    if (code.isEmpty())
        return QStringLiteral("الرمز فارغ");
    bool control = code.startsWith(QLatin1Char(']'));
    for (QChar c : code) {
        if (c.unicode() < 32 || c.unicode() == 127)
            control = true;
    }
    if (control)
        return QStringLiteral("رمز مربّع لم يُقرأ كاملاً");
    if (code.size() > 20)
        return QStringLiteral("الرمز أطول من أي باركود مادة — قراءة غير صحيحة لرمز مربّع");
    if (!allDigits(code))
        return std::nullopt;
    if (code.size() > 14)
        return QStringLiteral("رقم أطول من أي باركود مادة");
    const auto length = code.size();
    // Other lengths, such as 10 digits, pass without a check-digit test.
    if ((length == 8 || length == 12 || length == 13 || length == 14) && !gtinCheckDigitOk(code))
        return QStringLiteral("رقم التحقق في الباركود غير صحيح — قراءة أو كتابة خاطئة");
    return std::nullopt;
}

}  // namespace velora
