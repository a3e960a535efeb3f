#include "data/documents/xlsx_reader.h"

#include <zlib.h>

#include <QHash>
#include <QList>
#include <QStringList>
#include <QStringView>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

namespace velora {

XlsxReadFailure::XlsxReadFailure(const QString& message, bool tooLarge)
    : std::runtime_error(("XlsxReadFailure: " + message).toStdString()),
      m_message(message),
      m_tooLarge(tooLarge) {}

namespace {
namespace xlsx_read {

[[noreturn]] void fail(const QString& message) {
    throw XlsxReadFailure(message);
}

[[noreturn]] void tooLarge(const QString& message) {
    throw XlsxReadFailure(message, true);
}

// Little-endian integers out of the file's bytes; every read is checked
// against the bytes' length, so a field outside the file is a failure.
class LittleEndian {
public:
    explicit LittleEndian(const QByteArray& bytes)
        : m_data(reinterpret_cast<const unsigned char*>(bytes.constData())), m_size(bytes.size()) {}

    qint64 size() const { return m_size; }
    // Whether [at, at + n) lies inside the bytes; safe for any 64-bit at.
    bool holds(std::uint64_t at, std::uint64_t n) const {
        const auto size = static_cast<std::uint64_t>(m_size);
        return at <= size && n <= size - at;
    }
    std::uint64_t read(std::uint64_t at, int n) const {
        if (!holds(at, static_cast<std::uint64_t>(n))) {
            fail(QStringLiteral("read outside the file"));
        }
        std::uint64_t value = 0;
        for (int i = n - 1; i >= 0; --i) {
            value = (value << 8) | m_data[at + static_cast<std::uint64_t>(i)];
        }
        return value;
    }
    std::uint32_t u16(std::uint64_t at) const { return static_cast<std::uint32_t>(read(at, 2)); }
    std::uint32_t u32(std::uint64_t at) const { return static_cast<std::uint32_t>(read(at, 4)); }
    std::uint64_t u64(std::uint64_t at) const { return read(at, 8); }
    const char* at(std::uint64_t at, std::uint64_t n) const {
        if (!holds(at, n)) {
            fail(QStringLiteral("read outside the file"));
        }
        return reinterpret_cast<const char*>(m_data + at);
    }

private:
    const unsigned char* m_data;
    qint64 m_size;
};

constexpr std::uint32_t kEndOfDirectory = 0x06054b50;
constexpr std::uint32_t kDirectoryEntry = 0x02014b50;
constexpr std::uint32_t kLocalHeader = 0x04034b50;
constexpr std::uint32_t kWide = 0xFFFFFFFF;

// The ZIP container: the bytes, held once, and the central directory's
// entries by name. Entries are inflated only when asked for, and all the
// entries read from one container together may not inflate past
// `XlsxReader::kMaxInflated`.
class Zip {
public:
    explicit Zip(const QByteArray& bytes) : m_bytes(bytes), m_le(m_bytes) { readDirectory(); }

    // The entry's content as text, or none when there is no entry of exactly
    // that name.
    std::optional<QString> text(const QString& name) {
        const auto found = m_entries.constFind(name);
        if (found == m_entries.cend()) {
            return std::nullopt;
        }
        const Entry& e = *found;
        if (!m_le.holds(e.offset, 30) || m_le.u32(e.offset) != kLocalHeader) {
            fail("bad local header for " + name);
        }
        const std::uint64_t start =
            e.offset + 30 + m_le.u16(e.offset + 26) + m_le.u16(e.offset + 28);
        if (!m_le.holds(start, e.size)) {
            fail("truncated entry " + name);
        }
        const char* data = m_le.at(start, e.size);
        QByteArray content;
        if (e.method == 0) {
            if (e.size > static_cast<std::uint64_t>(m_budget)) {
                tooLarge("entry too large: " + name);
            }
            content = QByteArray(data, static_cast<qsizetype>(e.size));
        } else if (e.method == 8) {
            const qint64 limit =
                static_cast<qint64>(std::min<std::uint64_t>(e.uncompressed, m_budget));
            content = inflateRaw(data, e.size, limit, name);
        } else {
            fail("compression " + QString::number(e.method) + " in " + name);
        }
        m_budget -= content.size();
        return QString::fromUtf8(content);
    }

private:
    struct Entry {
        std::uint32_t method = 0;
        std::uint64_t offset = 0;
        std::uint64_t size = 0;
        // What the directory declares the content's size to be; the content
        // may not inflate past it.
        std::uint64_t uncompressed = 0;
    };

    void readDirectory() {
        const qint64 length = m_le.size();
        if (length < 22) {
            fail(QStringLiteral("not a zip file"));
        }
        const qint64 lowest = std::max<qint64>(0, length - 65'557);
        qint64 end = -1;
        for (qint64 p = length - 22; p >= lowest; --p) {
            if (m_le.u32(static_cast<std::uint64_t>(p)) == kEndOfDirectory) {
                end = p;
                break;
            }
        }
        if (end < 0) {
            fail(QStringLiteral("not a zip file"));
        }
        const auto eocd = static_cast<std::uint64_t>(end);
        const std::uint32_t count = m_le.u16(eocd + 10);
        std::uint64_t p = m_le.u32(eocd + 16);
        m_entries.reserve(count);
        for (std::uint32_t i = 0; i < count; ++i) {
            if (!m_le.holds(p, 46) || m_le.u32(p) != kDirectoryEntry) {
                fail(QStringLiteral("bad central directory"));
            }
            Entry e;
            e.method = m_le.u16(p + 10);
            e.size = m_le.u32(p + 20);
            e.uncompressed = m_le.u32(p + 24);
            const std::uint32_t nameLength = m_le.u16(p + 28);
            const std::uint32_t extraLength = m_le.u16(p + 30);
            const std::uint32_t commentLength = m_le.u16(p + 32);
            e.offset = m_le.u32(p + 42);
            const QString name =
                QString::fromUtf8(m_le.at(p + 46, nameLength), static_cast<qsizetype>(nameLength));
            if (e.size == kWide || e.offset == kWide) {
                readZip64(e, p + 46 + nameLength, extraLength);
            }
            m_entries.insert(name, e);
            p += 46ULL + nameLength + extraLength + commentLength;
        }
    }

    // The 64-bit sizes and offset of the extra field of id 1, for the fields
    // whose 32-bit values are 0xFFFFFFFF.
    void readZip64(Entry& e, std::uint64_t extra, std::uint32_t length) const {
        std::uint64_t x = extra;
        const std::uint64_t end = extra + length;
        while (end - x >= 4) {
            const std::uint32_t id = m_le.u16(x);
            const std::uint32_t size = m_le.u16(x + 2);
            if (id == 1) {
                std::uint64_t d = x + 4;
                if (e.uncompressed == kWide) {
                    e.uncompressed = m_le.u64(d);
                    d += 8;
                }
                if (e.size == kWide) {
                    e.size = m_le.u64(d);
                    d += 8;
                }
                if (e.offset == kWide) {
                    e.offset = m_le.u64(d);
                }
                return;
            }
            x += 4ULL + size;
            if (x > end) {
                return;
            }
        }
    }

    // Inflates a raw DEFLATE stream in growing chunks, stopping as soon as
    // the content passes `limit` bytes: a stream that inflates without end
    // costs no more than the limit.
    static QByteArray inflateRaw(const char* data, std::uint64_t size, qint64 limit,
                                 const QString& name) {
        z_stream zs{};
        if (inflateInit2(&zs, -15) != Z_OK) {
            fail("bad deflate stream in " + name);
        }
        struct End {
            z_stream* zs;
            ~End() { inflateEnd(zs); }
        } end{&zs};
        // One byte more than the limit shows an excess.
        const qint64 cap = limit + 1;
        // Deflate expands at most about 1,032 times: the buffer starts at the
        // size the entry may reach, so a whole part inflates without a copy.
        const qint64 reachable = static_cast<qint64>(std::min<std::uint64_t>(
                                     size, static_cast<std::uint64_t>(cap) / 1032 + 1)) *
                                     1032 +
                                 64 * 1024;
        QByteArray out;
        out.resize(static_cast<qsizetype>(std::min<qint64>(cap, reachable)));
        qint64 produced = 0;
        zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
        zs.avail_in = static_cast<uInt>(size);
        for (;;) {
            if (produced == out.size()) {
                if (out.size() >= cap) {
                    tooLarge("entry too large: " + name);
                }
                out.resize(static_cast<qsizetype>(std::min<qint64>(cap, out.size() * 2)));
            }
            zs.next_out = reinterpret_cast<Bytef*>(out.data() + produced);
            zs.avail_out = static_cast<uInt>(out.size() - produced);
            const int r = inflate(&zs, Z_NO_FLUSH);
            produced = out.size() - zs.avail_out;
            if (produced > limit) {
                tooLarge("entry too large: " + name);
            }
            if (r == Z_STREAM_END) {
                break;
            }
            if (r != Z_OK && !(r == Z_BUF_ERROR && zs.avail_out == 0)) {
                fail("bad deflate stream in " + name);
            }
        }
        out.resize(static_cast<qsizetype>(produced));
        return out;
    }

    QByteArray m_bytes;
    LittleEndian m_le;
    QHash<QString, Entry> m_entries;
    qint64 m_budget = XlsxReader::kMaxInflated;
};

// Unescaping: the five named entities and character references in one pass
// (so "&amp;lt;" reads "&lt;"; other "&" sequences stay as written), then
// the spreadsheet's "_xHHHH_" code units without overlap.
int hexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9') {
        return u - '0';
    }
    if (u >= 'a' && u <= 'f') {
        return u - 'a' + 10;
    }
    if (u >= 'A' && u <= 'F') {
        return u - 'A' + 10;
    }
    return -1;
}

// The entity at `text[at]` ("&"): its length and the text it stands for.
bool matchEntity(QStringView text, qsizetype at, qsizetype& length, QString& out) {
    const qsizetype n = text.size();
    const QStringView rest = text.mid(at + 1);
    static const std::pair<QStringView, QChar> named[] = {
        {u"amp;", u'&'}, {u"lt;", u'<'}, {u"gt;", u'>'}, {u"quot;", u'"'}, {u"apos;", u'\''}};
    for (const auto& [name, c] : named) {
        if (rest.startsWith(name)) {
            length = 1 + name.size();
            out = QString(c);
            return true;
        }
    }
    if (at + 1 >= n || text[at + 1] != u'#') {
        return false;
    }
    const bool hex = at + 2 < n && text[at + 2] == u'x';
    qsizetype i = at + (hex ? 3 : 2);
    const qsizetype digits = i;
    std::uint64_t code = 0;
    bool outside = false;
    for (; i < n; ++i) {
        const char16_t u = text[i].unicode();
        const int d = hex ? hexDigit(text[i]) : (u >= '0' && u <= '9' ? u - '0' : -1);
        if (d < 0) {
            break;
        }
        code = code * (hex ? 16 : 10) + static_cast<std::uint64_t>(d);
        if (code > 0x10FFFF) {
            outside = true;
            code = 0x110000;
        }
    }
    if (i == digits || i >= n || text[i] != u';') {
        return false;
    }
    if (outside) {
        fail(QStringLiteral("character reference outside Unicode"));
    }
    length = i + 1 - at;
    const char32_t c = static_cast<char32_t>(code);
    out = QString::fromUcs4(&c, 1);
    return true;
}

// Whether the text holds an entity or an "_xHHHH_" escape to undo.
bool holdsEscapes(QStringView text) {
    const char16_t* p = text.utf16();
    const char16_t* const end = p + text.size();
    for (; p != end; ++p) {
        if (*p == u'&' || (*p == u'_' && p + 1 != end && p[1] == u'x')) {
            return true;
        }
    }
    return false;
}

QString unescape(QStringView text) {
    if (!holdsEscapes(text)) {
        return text.toString();
    }
    QString once;
    if (text.contains(u'&')) {
        once.reserve(text.size());
        qsizetype i = 0;
        QString replaced;
        for (;;) {
            const qsizetype amp = text.indexOf(u'&', i);
            if (amp < 0) {
                once.append(text.mid(i));
                break;
            }
            once.append(text.mid(i, amp - i));
            qsizetype length = 0;
            if (matchEntity(text, amp, length, replaced)) {
                once.append(replaced);
                i = amp + length;
            } else {
                once.append(u'&');
                i = amp + 1;
            }
        }
    } else {
        once = text.toString();
    }
    if (!once.contains(u"_x")) {
        return once;
    }
    QString out;
    out.reserve(once.size());
    const qsizetype n = once.size();
    qsizetype i = 0;
    for (;;) {
        const qsizetype at = once.indexOf(u"_x", i);
        if (at < 0) {
            out.append(QStringView(once).mid(i));
            break;
        }
        out.append(QStringView(once).mid(i, at - i));
        int code = 0;
        bool match = at + 6 < n && once[at + 6] == u'_';
        for (int k = 0; match && k < 4; ++k) {
            const int d = hexDigit(once[at + 2 + k]);
            match = d >= 0;
            code = code * 16 + d;
        }
        if (match) {
            out.append(QChar(static_cast<char16_t>(code)));
            i = at + 7;
        } else {
            out.append(u'_');
            i = at + 1;
        }
    }
    return out;
}

bool isSpace(QChar c) {
    return c == u'\t' || c == u'\n' || c == u'\r' || c == u' ';
}

// The first `c` at or after `from` in `text`, or -1. What the scanner
// searches is short (a tag, the text between two tags), where a plain loop
// costs less than the general search.
qsizetype findChar(QStringView text, qsizetype from, char16_t c) {
    if (from >= text.size()) {
        return -1;
    }
    const char16_t* const begin = text.utf16();
    const char16_t* const end = begin + text.size();
    const char16_t* const found = std::find(begin + from, end, c);
    return found == end ? -1 : found - begin;
}

// The `length` units of `text` from `from`, both inside the text.
QStringView slice(QStringView text, qsizetype from, qsizetype length) {
    return QStringView(text.utf16() + from, length);
}

// One tag of an XML text. Its attributes are found on first use and
// unescaped only when asked for.
struct Tag {
    QStringView name;
    bool closing = false;
    bool selfClosing = false;
    QStringView rawAttributes;
    // The text right after an opening tag, up to the next "<".
    QStringView following;

    std::optional<QString> attr(QStringView attribute) const {
        if (const auto raw = rawAttr(attribute)) {
            return unescape(*raw);
        }
        return std::nullopt;
    }
    std::optional<QString> attrEndingWith(QStringView suffix) const {
        parse();
        for (const auto& [name, value] : m_attributes) {
            if (name.endsWith(suffix)) {
                return unescape(value);
            }
        }
        return std::nullopt;
    }
    // The attribute's value as it stands in the text, entities and all.
    std::optional<QStringView> rawAttr(QStringView attribute) const {
        parse();
        for (const auto& [name, value] : m_attributes) {
            if (name == attribute) {
                return value;
            }
        }
        return std::nullopt;
    }

    // Ready for the next tag; the attribute list keeps its storage.
    void reset() {
        m_parsed = false;
        m_attributes.resize(0);
    }

private:
    // name="value" or name='value' pairs; an "=" without a quoted value after
    // it ends the parse. A name given twice keeps its last value.
    void parse() const {
        if (m_parsed) {
            return;
        }
        m_parsed = true;
        const QStringView raw = rawAttributes;
        qsizetype p = 0;
        for (;;) {
            const qsizetype eq = findChar(raw, p, u'=');
            if (eq < 0) {
                return;
            }
            const QStringView name = slice(raw, p, eq - p).trimmed();
            qsizetype open = eq + 1;
            while (open < raw.size() && raw[open] != u'"' && raw[open] != u'\'') {
                ++open;
            }
            if (open >= raw.size()) {
                return;
            }
            const qsizetype close = findChar(raw, open + 1, raw[open].unicode());
            if (close < 0) {
                return;
            }
            const QStringView value = slice(raw, open + 1, close - open - 1);
            bool replaced = false;
            for (auto& [n, v] : m_attributes) {
                if (n == name) {
                    v = value;
                    replaced = true;
                    break;
                }
            }
            if (!replaced) {
                m_attributes.emplace_back(name, value);
            }
            p = close + 1;
        }
    }

    mutable bool m_parsed = false;
    mutable QList<std::pair<QStringView, QStringView>> m_attributes;
};

// Walks the tags of an XML text front to back with plain searches:
// processing instructions, comments, CDATA sections and declarations are
// skipped; a text cut off inside a tag ends the walk.
class TagIterator {
public:
    explicit TagIterator(QStringView text) : m_text(text) {}

    bool moveNext() {
        const qsizetype n = m_text.size();
        const char16_t* const text = m_text.utf16();
        for (;;) {
            // The "<" that ended the last tag's following text, when nothing
            // was skipped since.
            const qsizetype lt = m_pos == m_nextFrom ? m_nextLt : findChar(m_text, m_pos, u'<');
            if (lt < 0) {
                m_pos = n;
                return false;
            }
            const char16_t second = lt + 1 < n ? text[lt + 1] : u'\0';
            if (second == u'?') {
                skipPast(lt + 2, u"?>");
                continue;
            }
            if (second == u'!') {
                const QStringView rest = m_text.mid(lt);
                if (rest.startsWith(u"<!--")) {
                    skipPast(lt + 4, u"-->");
                } else if (rest.startsWith(u"<![CDATA[")) {
                    skipPast(lt + 9, u"]]>");
                } else {
                    skipPast(lt + 2, u">");
                }
                continue;
            }
            qsizetype gt = lt + 1;
            char16_t quote = 0;
            for (; gt < n; ++gt) {
                const char16_t c = text[gt];
                if (quote) {
                    if (c == quote) {
                        quote = 0;
                    }
                } else if (c == u'"' || c == u'\'') {
                    quote = c;
                } else if (c == u'>') {
                    break;
                }
            }
            if (gt >= n) {
                m_pos = n;
                return false;
            }
            m_tag.reset();
            m_tag.closing = second == u'/';
            m_tag.selfClosing = text[gt - 1] == u'/';
            // A closing tag's "/" is never its "<"'s ">", so the name starts
            // at or before it.
            const qsizetype nameStart = lt + (m_tag.closing ? 2 : 1);
            qsizetype nameEnd = nameStart;
            while (nameEnd < gt && !isSpace(text[nameEnd]) && text[nameEnd] != u'/') {
                ++nameEnd;
            }
            QStringView name = slice(m_text, nameStart, nameEnd - nameStart);
            if (const qsizetype colon = findChar(name, 0, u':'); colon >= 0) {
                name = slice(name, colon + 1, name.size() - colon - 1);
            }
            m_tag.name = name;
            const qsizetype rawEnd = std::max(nameEnd, m_tag.selfClosing ? gt - 1 : gt);
            m_tag.rawAttributes = slice(m_text, nameEnd, rawEnd - nameEnd);
            m_pos = gt + 1;
            if (!m_tag.closing && !m_tag.selfClosing) {
                const qsizetype next = findChar(m_text, m_pos, u'<');
                m_tag.following = slice(m_text, m_pos, (next < 0 ? n : next) - m_pos);
                m_nextFrom = m_pos;
                m_nextLt = next;
            } else {
                m_tag.following = {};
            }
            return true;
        }
    }
    const Tag& current() const { return m_tag; }

private:
    void skipPast(qsizetype from, QStringView end) {
        const qsizetype at = m_text.indexOf(end, from);
        m_pos = at < 0 ? m_text.size() : at + end.size();
    }

    QStringView m_text;
    qsizetype m_pos = 0;
    // Where the next "<" is, found from m_nextFrom.
    qsizetype m_nextFrom = -1;
    qsizetype m_nextLt = -1;
    Tag m_tag;
};

bool opening(const Tag& t) {
    return !t.closing && !t.selfClosing;
}

// The first sheet's part: the workbook's first "sheet" names a
// relationship, whose target is the part.
QString firstSheetPath(const QString& workbook, const std::optional<QString>& relationships) {
    static const QString fallback = QStringLiteral("xl/worksheets/sheet1.xml");
    std::optional<QString> id;
    for (TagIterator it(workbook); it.moveNext();) {
        const Tag& t = it.current();
        if (!t.closing && t.name == u"sheet") {
            id = t.attrEndingWith(u":id");
            break;
        }
    }
    if (!id || !relationships) {
        return fallback;
    }
    std::optional<QString> target;
    for (TagIterator it(*relationships); it.moveNext();) {
        const Tag& t = it.current();
        if (!t.closing && t.name == u"Relationship" && t.attr(u"Id") == id) {
            target = t.attr(u"Target");
            break;
        }
    }
    if (!target) {
        return fallback;
    }
    if (target->startsWith(u'/')) {
        return target->mid(1);
    }
    QStringList kept;
    const QString full = "xl/" + *target;
    for (const QStringView segment : QStringView(full).split(u'/')) {
        if (segment.isEmpty() || segment == u".") {
            continue;
        }
        if (segment == u"..") {
            if (!kept.isEmpty()) {
                kept.removeLast();
            }
            continue;
        }
        kept.append(segment.toString());
    }
    return kept.join(u'/');
}

QStringList sharedStrings(const QString& text) {
    QStringList table;
    std::optional<QString> buffer;
    int phonetic = 0;
    for (TagIterator it(text); it.moveNext();) {
        const Tag& t = it.current();
        if (t.name == u"si") {
            if (t.selfClosing) {
                table.append(QString());
            } else if (t.closing) {
                table.append(buffer ? *buffer : QString());
                buffer.reset();
            } else {
                buffer = QString();
            }
        } else if (t.name == u"rPh") {
            if (opening(t)) {
                ++phonetic;
            } else if (t.closing) {
                --phonetic;
            }
        } else if (t.name == u"t" && opening(t) && phonetic == 0 && buffer) {
            buffer->append(unescape(t.following));
        }
    }
    return table;
}

std::optional<qint64> parseInteger(QStringView text) {
    text = text.trimmed();
    if (text.startsWith(u'+')) {
        text = text.mid(1);
        if (text.startsWith(u'-')) {
            return std::nullopt;
        }
    }
    if (text.isEmpty() || text.size() > 40) {
        return std::nullopt;
    }
    char buffer[48];
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c >= 128) {
            return std::nullopt;
        }
        buffer[i] = static_cast<char>(c);
    }
    qint64 value = 0;
    const auto [end, error] = std::from_chars(buffer, buffer + text.size(), value);
    if (error != std::errc() || end != buffer + text.size()) {
        return std::nullopt;
    }
    return value;
}

// The shortest decimal text that reads back to `value` (not integral below
// 1e15): fixed notation from 1e-6 to 1e21, integral values with ".0";
// exponents otherwise, as 1e+21 and 1.5e-7.
QString shortestDecimal(double value) {
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    const std::string scientific(buffer, result.ptr);
    std::string out;
    std::size_t i = 0;
    if (scientific[0] == '-') {
        out += '-';
        i = 1;
    }
    const std::size_t e = scientific.find('e');
    std::string digits;
    for (std::size_t k = i; k < e; ++k) {
        if (scientific[k] != '.') {
            digits += scientific[k];
        }
    }
    const int exponent = std::stoi(scientific.substr(e + 1));
    const double magnitude = std::fabs(value);
    if (magnitude >= 1e21 || magnitude < 1e-6) {
        out += digits[0];
        if (digits.size() > 1) {
            out += '.';
            out += digits.substr(1);
        }
        out += 'e';
        out += exponent < 0 ? '-' : '+';
        out += std::to_string(std::abs(exponent));
    } else if (exponent >= 0) {
        const auto whole = static_cast<std::size_t>(exponent) + 1;
        if (digits.size() <= whole) {
            out += digits + std::string(whole - digits.size(), '0') + ".0";
        } else {
            out += digits.substr(0, whole) + '.' + digits.substr(whole);
        }
    } else {
        out += "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    }
    return QString::fromLatin1(out.data(), static_cast<qsizetype>(out.size()));
}

// A number cell's text as the sheet shows it.
QString numberText(const QString& value) {
    const QStringView trimmed = QStringView(value).trimmed();
    if (parseInteger(trimmed)) {
        return trimmed.size() == value.size() ? value : trimmed.toString();
    }
    QStringView number = trimmed;
    if (number.startsWith(u'+')) {
        number = number.mid(1);
    }
    std::string ascii;
    ascii.reserve(static_cast<std::size_t>(number.size()));
    for (const QChar c : number) {
        if (c.unicode() >= 128) {
            return trimmed.toString();
        }
        ascii += static_cast<char>(c.unicode());
    }
    double parsed = 0;
    const auto [end, error] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), parsed);
    if (ascii.empty() || error != std::errc() || end != ascii.data() + ascii.size() ||
        !std::isfinite(parsed)) {
        return trimmed.toString();
    }
    if (parsed == std::trunc(parsed) && std::fabs(parsed) < 1e15) {
        return QString::number(static_cast<qint64>(parsed));
    }
    return shortestDecimal(parsed);
}

// The column of a cell reference: its leading letters, A = 0 (a reference
// without letters gives -1). Counting stops past the last column a sheet
// may have, so fifty letters cannot overflow.
qint64 columnOf(QStringView reference) {
    qint64 value = 0;
    for (const QChar c : reference) {
        const char16_t u = c.unicode();
        int letter = 0;
        if (u >= 'A' && u <= 'Z') {
            letter = u - 'A' + 1;
        } else if (u >= 'a' && u <= 'z') {
            letter = u - 'a' + 1;
        } else {
            break;
        }
        value = std::min<qint64>(value * 26 + letter, XlsxReader::kMaxColumns + 1);
    }
    return value - 1;
}

// The kinds of cell "t" names; any other kind, or none, is a number.
enum class CellKind { number, shared, inlineString, string, boolean, error };

CellKind cellKindOf(QStringView type) {
    if (type == u"s") {
        return CellKind::shared;
    }
    if (type == u"inlineStr") {
        return CellKind::inlineString;
    }
    if (type == u"str") {
        return CellKind::string;
    }
    if (type == u"b") {
        return CellKind::boolean;
    }
    if (type == u"e") {
        return CellKind::error;
    }
    return CellKind::number;
}

// An attribute's text: the text itself when there is nothing in it to
// unescape, else its unescaped form, kept in `storage`.
std::optional<QStringView> attrText(const Tag& t, QStringView name, QString& storage) {
    const std::optional<QStringView> raw = t.rawAttr(name);
    if (!raw) {
        return std::nullopt;
    }
    if (!holdsEscapes(*raw)) {
        return *raw;
    }
    storage = unescape(*raw);
    return QStringView(storage);
}

struct Cell {
    qint64 column = 0;
    CellKind kind = CellKind::number;
    std::optional<QString> value;
    std::optional<QString> inlineText;
};

std::optional<QString> cellText(const Cell& cell, const QStringList& strings) {
    switch (cell.kind) {
        case CellKind::shared: {
            if (!cell.value) {
                return std::nullopt;
            }
            const auto index = parseInteger(*cell.value);
            if (!index || *index < 0 || *index >= strings.size()) {
                return std::nullopt;
            }
            return strings[static_cast<qsizetype>(*index)];
        }
        case CellKind::inlineString:
            return cell.inlineText;
        case CellKind::string:
            return cell.value;
        case CellKind::boolean:
            if (!cell.value) {
                return std::nullopt;
            }
            return *cell.value == u"1" ? QStringLiteral("true") : QStringLiteral("false");
        case CellKind::error:
            return std::nullopt;
        case CellKind::number:
            break;
    }
    if (!cell.value) {
        return std::nullopt;
    }
    return numberText(*cell.value);
}

// A tag name against a short literal name: the length decides most tags.
template <std::size_t N>
bool named(QStringView name, const char16_t (&literal)[N]) {
    if (name.size() != static_cast<qsizetype>(N - 1)) {
        return false;
    }
    for (std::size_t i = 0; i + 1 < N; ++i) {
        if (name[static_cast<qsizetype>(i)].unicode() != literal[i]) {
            return false;
        }
    }
    return true;
}

TextRows rowsOf(const QString& sheet, const QStringList& strings) {
    TextRows rows;
    qint64 current = -1;
    qint64 nextRow = 0;
    qint64 nextColumn = 0;
    qint64 cells = 0;
    Cell cell;
    QString scratch;
    // The open row's cells are gathered in one list that keeps its storage
    // from row to row, and the row is stored at its own length when it ends:
    // one allocation a row instead of one each time it grows.
    TextRow pending;
    // The row stored last. A cell whose text is the text of the same column
    // there shares that text's storage, as cells of the shared strings share
    // the table's: a column that repeats its value down the sheet (a
    // category, a form, a unit) holds it once instead of once a row.
    qsizetype lastRow = -1;
    const auto endRow = [&] {
        if (current >= 0) {
            lastRow = static_cast<qsizetype>(current);
            rows[static_cast<qsizetype>(current)] = TextRow(
                std::make_move_iterator(pending.begin()), std::make_move_iterator(pending.end()));
            pending.clear();
            current = -1;
        }
    };
    for (TagIterator it(sheet); it.moveNext();) {
        const Tag& t = it.current();
        const QStringView name = t.name;
        if (named(name, u"row")) {
            endRow();
            if (t.closing) {
                continue;
            }
            if (const auto r = attrText(t, u"r", scratch)) {
                if (const auto number = parseInteger(*r)) {
                    if (*number > XlsxReader::kMaxRows) {
                        tooLarge(QStringLiteral("row out of range"));
                    }
                    // Far below 1 is as wrong as just below it; the clamp
                    // keeps the arithmetic inside 64 bits.
                    nextRow = std::max<qint64>(*number, -2 * XlsxReader::kMaxRows) - 1;
                }
            }
            if (nextRow >= XlsxReader::kMaxRows) {
                tooLarge(QStringLiteral("row out of range"));
            }
            while (rows.size() <= nextRow) {
                rows.append(TextRow());
            }
            if (!t.selfClosing) {
                if (nextRow < 0) {
                    fail(QStringLiteral("row number below 1"));
                }
                current = nextRow;
                // A row number given twice adds to the row read before.
                TextRow& earlier = rows[static_cast<qsizetype>(current)];
                if (!earlier.isEmpty()) {
                    pending = std::move(earlier);
                    earlier = TextRow();
                }
            }
            nextColumn = 0;
            ++nextRow;
            continue;
        }
        if (current < 0) {
            continue;
        }
        if (named(name, u"c")) {
            if (!t.closing) {
                if (const auto r = attrText(t, u"r", scratch)) {
                    nextColumn = columnOf(*r);
                }
                cell.column = nextColumn;
                nextColumn = std::min<qint64>(nextColumn + 1, XlsxReader::kMaxColumns + 1);
                const auto type = attrText(t, u"t", scratch);
                cell.kind = type ? cellKindOf(*type) : CellKind::number;
                cell.value.reset();
                cell.inlineText.reset();
            }
            if (t.closing || t.selfClosing) {
                std::optional<QString> text = cellText(cell, strings);
                if (!text) {
                    continue;
                }
                if (cell.column < 0) {
                    fail(QStringLiteral("cell reference without a column"));
                }
                if (cell.column >= XlsxReader::kMaxColumns) {
                    tooLarge(QStringLiteral("column out of range"));
                }
                TextRow& row = pending;
                if (row.size() <= cell.column) {
                    cells += cell.column + 1 - row.size();
                    if (cells > XlsxReader::kMaxCells) {
                        tooLarge(QStringLiteral("sheet too large"));
                    }
                    row.resize(static_cast<qsizetype>(cell.column + 1));
                }
                const auto column = static_cast<qsizetype>(cell.column);
                const TextRow* above = lastRow >= 0 ? &rows[lastRow] : nullptr;
                if (above && column < above->size() && (*above)[column] == text) {
                    row[column] = (*above)[column];
                } else {
                    row[column] = std::move(text);
                }
            }
        } else if (named(name, u"v") && opening(t)) {
            cell.value = unescape(t.following);
        } else if (named(name, u"t") && opening(t) && cell.kind == CellKind::inlineString) {
            if (!cell.inlineText) {
                cell.inlineText = unescape(t.following);
            } else {
                cell.inlineText->append(unescape(t.following));
            }
        }
    }
    // A part cut off inside a row keeps what the row read.
    endRow();
    return rows;
}

}  // namespace xlsx_read
}  // namespace

TextRows XlsxReader::firstSheet(const QByteArray& bytes) {
    xlsx_read::Zip zip(bytes);
    const std::optional<QString> workbook = zip.text(QStringLiteral("xl/workbook.xml"));
    if (!workbook) {
        xlsx_read::fail(QStringLiteral("no xl/workbook.xml"));
    }
    const QString path = xlsx_read::firstSheetPath(
        *workbook, zip.text(QStringLiteral("xl/_rels/workbook.xml.rels")));
    const std::optional<QString> sheet = zip.text(path);
    if (!sheet) {
        xlsx_read::fail("no " + path);
    }
    const std::optional<QString> strings = zip.text(QStringLiteral("xl/sharedStrings.xml"));
    return xlsx_read::rowsOf(*sheet, strings ? xlsx_read::sharedStrings(*strings) : QStringList());
}

}  // namespace velora
