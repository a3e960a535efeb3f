#include "data/documents/csv_reader.h"

#include <QStringDecoder>

namespace velora {

CsvReadFailure::CsvReadFailure(const QString& message, bool tooLarge)
    : std::runtime_error(("CsvReadFailure: " + message).toStdString()),
      m_message(message),
      m_tooLarge(tooLarge) {}

namespace {
namespace csv_read {

// UTF-16 units from byte 2 on, in pairs; a last odd byte is dropped and
// lone surrogates are kept as they stand.
QString utf16(const QByteArray& bytes, bool littleEndian) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype units = (bytes.size() - 2) / 2;
    QString text(units, Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    for (qsizetype i = 0; i < units; ++i) {
        const unsigned char a = data[2 + 2 * i];
        const unsigned char b = data[3 + 2 * i];
        out[i] = littleEndian ? static_cast<char16_t>(a | (b << 8))
                              : static_cast<char16_t>((a << 8) | b);
    }
    return text;
}

QString decode(const QByteArray& bytes) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    if (n >= 2 && data[0] == 0xFF && data[1] == 0xFE) {
        return utf16(bytes, true);
    }
    if (n >= 2 && data[0] == 0xFE && data[1] == 0xFF) {
        return utf16(bytes, false);
    }
    QByteArrayView rest(bytes);
    if (n >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF) {
        rest = rest.sliced(3);
    }
    // The quick decoder marks every malformed sequence with U+FFFD; without
    // one, and without a second mark it might treat apart, its text is the
    // strict decoder's.
    const bool secondMark = rest.size() >= 3 && static_cast<unsigned char>(rest[0]) == 0xEF &&
                            static_cast<unsigned char>(rest[1]) == 0xBB &&
                            static_cast<unsigned char>(rest[2]) == 0xBF;
    if (!secondMark) {
        QString quick = QString::fromUtf8(rest);
        if (!quick.contains(QChar::ReplacementCharacter)) {
            return quick;
        }
    }
    // The mark was skipped above, once: a second one is text, and a sequence
    // cut off at the end is an error like any other.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::ConvertInitialBom |
                                                     QStringConverter::Flag::Stateless);
    QString text = decoder.decode(rest);
    if (decoder.hasError()) {
        throw CsvReadFailure(QStringLiteral("not utf-8"));
    }
    return text;
}

QChar delimiterOf(QStringView text) {
    int comma = 0;
    int semicolon = 0;
    int tab = 0;
    bool quoted = false;
    for (const QChar c : text) {
        if (c == u'"') {
            quoted = !quoted;
        } else if (quoted) {
            continue;
        } else if (c == u'\r' || c == u'\n') {
            break;
        } else if (c == u',') {
            ++comma;
        } else if (c == u';') {
            ++semicolon;
        } else if (c == u'\t') {
            ++tab;
        }
    }
    QChar chosen = u',';
    int best = comma;
    if (semicolon > best) {
        chosen = u';';
        best = semicolon;
    }
    if (tab > best) {
        chosen = u'\t';
    }
    return chosen;
}

// One pass over the text. An unquoted cell is taken as one slice of the
// text; a cell that opens with a quote is gathered in a buffer.
class Splitter {
public:
    explicit Splitter(QStringView text) : m_text(text) {}

    TextRows rows() {
        const QChar delimiter = delimiterOf(m_text);
        const qsizetype n = m_text.size();
        bool inQuotes = false;
        for (qsizetype i = 0; i < n; ++i) {
            const QChar c = m_text[i];
            if (inQuotes) {
                if (c == u'"') {
                    if (i + 1 < n && m_text[i + 1] == u'"') {
                        m_buffer.append(u'"');
                        ++i;
                    } else {
                        inQuotes = false;
                    }
                } else {
                    m_buffer.append(c);
                }
            } else if (c == u'"' && !m_quoted && i == m_start) {
                inQuotes = true;
                m_quoted = true;
            } else if (c == delimiter) {
                endCell(i);
                m_start = i + 1;
            } else if (c == u'\r' || c == u'\n') {
                endRow(i);
                if (c == u'\r' && i + 1 < n && m_text[i + 1] == u'\n') {
                    ++i;
                }
                m_start = i + 1;
            } else if (m_quoted) {
                m_buffer.append(c);
            }
        }
        if (m_quoted || n > m_start || !m_row.isEmpty()) {
            endRow(n);
        }
        return std::move(m_rows);
    }

private:
    // Ends the cell whose unquoted text runs up to `end`.
    void endCell(qsizetype end) {
        if (++m_cells > CsvReader::kMaxCells) {
            throw CsvReadFailure(QStringLiteral("too many cells"), true);
        }
        if (m_quoted) {
            m_row.append(m_buffer);
            m_buffer.clear();
        } else if (end > m_start) {
            m_row.append(m_text.mid(m_start, end - m_start).toString());
        } else {
            m_row.append(std::nullopt);
        }
        m_quoted = false;
    }
    void endRow(qsizetype end) {
        endCell(end);
        if (m_rows.size() >= CsvReader::kMaxRows) {
            throw CsvReadFailure(QStringLiteral("too many rows"), true);
        }
        if (m_row.size() == 1 && !m_row[0]) {
            m_row.clear();
            --m_cells;
        }
        const qsizetype width = m_row.size();
        m_rows.append(std::move(m_row));
        // The next row is most likely as wide as this one.
        m_row = TextRow();
        m_row.reserve(width);
    }

    QStringView m_text;
    TextRows m_rows;
    TextRow m_row;
    // The current cell's first character, and its text once it is quoted.
    qsizetype m_start = 0;
    QString m_buffer;
    bool m_quoted = false;
    qint64 m_cells = 0;
};

}  // namespace csv_read
}  // namespace

TextRows CsvReader::rows(const QByteArray& bytes) {
    const QString text = csv_read::decode(bytes);
    return csv_read::Splitter(text).rows();
}

}  // namespace velora
