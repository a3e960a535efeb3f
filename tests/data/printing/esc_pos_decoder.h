/*
 * Parses a job in one pass with a single cursor, m_at, and throws std::runtime_error with the byte
 * position at the first departure from the grammar. decode() runs job(), which reads the opening
 * commands and then calls copy() until the bytes run out; copy() joins its bands and turns the
 * bits back into a Raster. next() only looks ahead, while expect() and u8() move the cursor.
 */
#pragma once

// Reads an ESC/POS job back: accepts exactly the sequences the printer
// service writes and nothing else, and rebuilds the raster of every copy.
//
//   job   := ESC @  ESC a 1  [ESC p 0 25 25]  copy+
//   copy  := band+ (ESC J 90  GS V 66 0 | ESC d 4)
//   band  := GS v 0 0 xL xH yL yH  data[x × y]      (1 ≤ y ≤ 128, one x per copy,
//                                                     every band but the last 128 rows)

#include <QByteArray>
#include <QString>

#include <cstring>
#include <stdexcept>
#include <vector>

#include "data/printing/raster.h"

namespace velora::testing {

struct DecodedCopy {
    Raster raster;
    bool cut = false;
    // Rows of each band in job order, so a test can see how a raster was split: 200 rows give 128
    // and 72.
    std::vector<int> bandRows;
};

struct DecodedJob {
    bool kick = false;
    std::vector<DecodedCopy> copies;
};

class EscPosDecoder {
public:
    static DecodedJob decode(const QByteArray& bytes) {
        EscPosDecoder d(bytes);
        return d.job();
    }

private:
    explicit EscPosDecoder(const QByteArray& bytes) : m_bytes(bytes) {}

    [[noreturn]] void fail(const char* what) const {
        throw std::runtime_error(QStringLiteral("ESC/POS at byte %1: %2")
                                     .arg(m_at)
                                     .arg(QString::fromLatin1(what))
                                     .toStdString());
    }
    // The length is passed in because some literals contain zero bytes, where a string length
    // would stop early. The bounds test comes first, so memcmp stays within the job.
    bool next(const char* literal, int n) const {
        return m_at + n <= m_bytes.size() &&
               std::memcmp(m_bytes.constData() + m_at, literal, n) == 0;
    }
    void expect(const char* literal, int n, const char* what) {
        if (!next(literal, n)) {
            fail(what);
        }
        m_at += n;
    }
    int u8() {
        if (m_at >= m_bytes.size()) {
            fail("unexpected end");
        }
        return static_cast<unsigned char>(m_bytes[m_at++]);
    }

    DecodedJob job() {
        DecodedJob out;
        expect("\x1B\x40", 2, "expected ESC @");
        expect("\x1B\x61\x01", 3, "expected ESC a 1");
        // After ESC p the pulse must match in full; another pin or timing is an error and not a
        // job without a kick.
        if (next("\x1B\x70", 2)) {
            expect("\x1B\x70\x00\x19\x19", 5, "expected ESC p 0 25 25");
            out.kick = true;
        }
        // Stray bytes after the last copy start another copy() and fail there for want of a band.
        while (m_at < m_bytes.size()) {
            out.copies.push_back(copy());
        }
        if (out.copies.empty()) {
            fail("a job without a copy");
        }
        return out;
    }

    DecodedCopy copy() {
        DecodedCopy out;
        QByteArray data;
        int bytesPerRow = -1;
        while (next("\x1D\x76\x30\x00", 4)) {
            m_at += 4;
            const int x = u8() | (u8() << 8);
            const int y = u8() | (u8() << 8);
            if (x <= 0 || y <= 0 || y > 128) {
                fail("band size out of range");
            }
            if (bytesPerRow >= 0 && x != bytesPerRow) {
                fail("bands of one copy differ in width");
            }
            // Checked when a further band turns up, since only then is it known that the previous
            // one was not the last.
            if (!out.bandRows.empty() && out.bandRows.back() != 128) {
                fail("a short band before the last");
            }
            bytesPerRow = x;
            // x is at most 65535 and y at most 128 by now, so the product fits in an int.
            if (m_at + x * y > m_bytes.size()) {
                fail("band data cut short");
            }
            data.append(m_bytes.constData() + m_at, x * y);
            m_at += x * y;
            out.bandRows.push_back(y);
        }
        if (out.bandRows.empty()) {
            fail("expected GS v 0");
        }
        if (next("\x1B\x4A\x5A", 3)) {
            m_at += 3;
            expect("\x1D\x56\x42\x00", 4, "expected GS V 66 0 after the feed");
            out.cut = true;
        } else {
            expect("\x1B\x64\x04", 3, "expected ESC J 90 or ESC d 4 after a copy");
        }
        // The division is exact, because each band added whole rows of the same width, and
        // bytesPerRow is positive once a band has been read.
        const int rows = static_cast<int>(data.size()) / bytesPerRow;
        // The width comes back in whole bytes, so it is a multiple of 8.
        out.raster = Raster::blank(bytesPerRow * 8, rows);
        for (int y = 0; y < rows; ++y) {
            for (int x = 0; x < bytesPerRow * 8; ++x) {
                const auto byte = static_cast<unsigned char>(data[y * bytesPerRow + x / 8]);
                // The leftmost dot is the highest bit: x = 10 is in byte 1 under mask 0x20.
                if (byte & (0x80 >> (x % 8))) {
                    out.raster.setDot(x, y, true);
                }
            }
        }
        return out;
    }

    // A reference is enough because the decoder lives only inside decode(), whose argument
    // outlasts it.
    const QByteArray& m_bytes;
    int m_at = 0;
};

}  // namespace velora::testing
