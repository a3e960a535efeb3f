/*
 * Builds a ZIP archive in memory, byte by byte, so a reader can be fed containers that an ordinary
 * ZIP library would not write. A test chains add() calls on a CraftedZip and then asks for
 * bytes(), which makes two passes over the entries. The first writes local headers with their data
 * and notes where each one landed; the second writes the central directory from those notes, and
 * the end record closes the archive. Declared sizes touch the central directory alone, so it can
 * be made to disagree with the data.
 */
#pragma once

// Hand-made ZIP containers for the XLSX reader's cases: every field of the
// local headers and the central directory as a test sets it, so broken and
// unusual containers can be written on purpose.

#include <QByteArray>
#include <QList>
#include <QString>

#include <zlib.h>

#include <cstdint>
#include <optional>

namespace velora::testing {

// The negative window size asks zlib for a bare deflate stream without its own header and
// checksum, which is the form ZIP entries hold.
inline QByteArray rawDeflate(const QByteArray& content) {
    z_stream zs{};
    deflateInit2(&zs, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    // deflateBound gives the worst-case size, so one Z_FINISH call has room for the whole stream;
    // the buffer is cut to total_out afterwards.
    QByteArray out(static_cast<qsizetype>(deflateBound(&zs, static_cast<uLong>(content.size()))),
                   '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(content.constData()));
    zs.avail_in = static_cast<uInt>(content.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    deflate(&zs, Z_FINISH);
    out.resize(static_cast<qsizetype>(zs.total_out));
    deflateEnd(&zs);
    return out;
}

struct CraftedEntry {
    QString name;
    QByteArray content;
    // 0 stores, 8 deflates; any other number is written as it is, with the
    // content stored.
    std::uint16_t method = 8;
    // The sizes the central directory declares; by default the true ones.
    std::optional<std::uint32_t> declaredSize;
    std::optional<std::uint32_t> declaredCompressed;
    // Sizes and offset in a ZIP64 extra field (id 1), the 32-bit fields
    // reading 0xFFFFFFFF; an unknown extra field comes first.
    bool zip64 = false;
    // Zero sizes in the local header and a data descriptor after the data.
    bool dataDescriptor = false;
};

class CraftedZip {
public:
    CraftedZip& add(CraftedEntry entry) {
        m_entries.append(std::move(entry));
        return *this;
    }

    QByteArray bytes() const {
        QByteArray out;
        // The true offset and sizes from the first pass, kept in entry order so that the second
        // pass can look them up by index.
        struct Placed {
            std::uint32_t offset;
            std::uint32_t compressed;
            std::uint32_t size;
        };
        QList<Placed> placed;
        for (const CraftedEntry& e : m_entries) {
            const QByteArray data = e.method == 8 ? rawDeflate(e.content) : e.content;
            const QByteArray name = e.name.toUtf8();
            Placed p{static_cast<std::uint32_t>(out.size()),
                     static_cast<std::uint32_t>(data.size()),
                     static_cast<std::uint32_t>(e.content.size())};
            u32(out, 0x04034b50);
            u16(out, 20);
            // Flag value 8 is bit 3, which announces that the sizes follow the data; the central
            // record repeats the same flag.
            u16(out, e.dataDescriptor ? 8 : 0);
            u16(out, e.method);
            u32(out, 0);
            u32(out, 0);
            u32(out, e.dataDescriptor ? 0 : p.compressed);
            u32(out, e.dataDescriptor ? 0 : p.size);
            u16(out, static_cast<std::uint32_t>(name.size()));
            u16(out, 0);
            out.append(name);
            out.append(data);
            if (e.dataDescriptor) {
                u32(out, 0x08074b50);
                u32(out, 0);
                u32(out, p.compressed);
                u32(out, p.size);
            }
            placed.append(p);
        }
        const auto directory = static_cast<std::uint32_t>(out.size());
        for (qsizetype i = 0; i < m_entries.size(); ++i) {
            const CraftedEntry& e = m_entries[i];
            const Placed& p = placed[i];
            const QByteArray name = e.name.toUtf8();
            QByteArray extra;
            if (e.zip64) {
                u16(extra, 0x5455);
                // Five bytes of payload under an id other than 1: a reader has to step over them
                // by this length to reach the ZIP64 field.
                u16(extra, 5);
                extra.append(5, '\0');
                u16(extra, 1);
                u16(extra, 24);
                // The order is fixed: size, compressed size, offset, eight bytes each, hence the
                // length 24. A declared size goes here because the 32-bit field is then all ones.
                u64(extra, e.declaredSize.value_or(p.size));
                u64(extra, e.declaredCompressed.value_or(p.compressed));
                u64(extra, p.offset);
            }
            u32(out, 0x02014b50);
            u16(out, 45);
            u16(out, 20);
            u16(out, e.dataDescriptor ? 8 : 0);
            u16(out, e.method);
            u32(out, 0);
            u32(out, 0);
            u32(out, e.zip64 ? 0xFFFFFFFF : e.declaredCompressed.value_or(p.compressed));
            u32(out, e.zip64 ? 0xFFFFFFFF : e.declaredSize.value_or(p.size));
            u16(out, static_cast<std::uint32_t>(name.size()));
            u16(out, static_cast<std::uint32_t>(extra.size()));
            u16(out, 0);
            u16(out, 0);
            u16(out, 0);
            u32(out, 0);
            u32(out, e.zip64 ? 0xFFFFFFFF : p.offset);
            out.append(name);
            out.append(extra);
        }
        // Taken before the end record is appended, so it covers the central records alone.
        const auto size = static_cast<std::uint32_t>(out.size()) - directory;
        u32(out, 0x06054b50);
        u16(out, 0);
        u16(out, 0);
        u16(out, static_cast<std::uint32_t>(m_entries.size()));
        u16(out, static_cast<std::uint32_t>(m_entries.size()));
        u32(out, size);
        u32(out, directory);
        u16(out, 0);
        return out;
    }

    // Little-endian whatever the host: u32 of 0x04034b50 becomes 50 4b 03 04. Higher bits are
    // dropped, so 65536 would be written as 0.
    static void u16(QByteArray& out, std::uint32_t v) {
        out.append(static_cast<char>(v & 0xFF));
        out.append(static_cast<char>((v >> 8) & 0xFF));
    }
    static void u32(QByteArray& out, std::uint32_t v) {
        u16(out, v & 0xFFFF);
        u16(out, v >> 16);
    }
    static void u64(QByteArray& out, std::uint64_t v) {
        u32(out, static_cast<std::uint32_t>(v));
        u32(out, static_cast<std::uint32_t>(v >> 32));
    }

private:
    QList<CraftedEntry> m_entries;
};

}  // namespace velora::testing
