/*
 * Converts 32-bit colour pixels to packed one-bit rows or to grey bytes, and cuts the results into
 * pieces without copying. The converters share luminanceOverWhite(), and a value below 128 counts
 * as black. A Raster is a window on a shared buffer, given by an offset and a size, so rows(),
 * bands() and trimBottom() return views of the same bytes. The buffer lives as long as a view
 * holds it, and a dot set through one view shows in the others that cover its row.
 */
#include "data/printing/raster.h"

#include <algorithm>
#include <cstring>

#include "data/printing/argument_error.h"

namespace velora {

namespace {

void requireRgba(std::size_t size, int width, int height) {
    // Negative sides become 0 before the cast, which would otherwise wrap them to huge numbers;
    // the test below still rejects them. A 2x3 image needs 24 bytes, and a larger buffer is
    // accepted.
    const std::size_t need = 4 * static_cast<std::size_t>(std::max(width, 0)) *
                             static_cast<std::size_t>(std::max(height, 0));
    if (width < 0 || height < 0 || size < need) {
        throw ArgumentError(QStringLiteral("rgba"),
                            QStringLiteral("rgba is %1 bytes; need %2 for %3x%4")
                                .arg(size)
                                .arg(need)
                                .arg(width)
                                .arg(height));
    }
}

}  // namespace

// Expects colour that is not premultiplied, since alpha is applied here. The weights add up to
// 1000, so white stays exactly 255; pure red gives 76.
int luminanceOverWhite(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    const int luminance = (299 * r + 587 * g + 114 * b) / 1000;
    if (a == 255) {
        return luminance;
    }
    // Blends with white paper: black at alpha 128 gives 127 and prints, at alpha 127 it gives 128
    // and stays white. Full transparency gives 255.
    return (luminance * a + 255 * (255 - a)) / 255;
}

Raster::Raster(std::shared_ptr<std::vector<std::uint8_t>> buffer, std::size_t offset, int width,
               int height)
    : m_buffer(std::move(buffer)), m_offset(offset), m_width(width), m_height(height) {}

Raster Raster::blank(int width, int height) {
    const int w = std::max(width, 0);
    const int h = std::max(height, 0);
    // Rows are padded to whole bytes, so 10 dots take 2 bytes. Zero bits are white.
    auto buffer = std::make_shared<std::vector<std::uint8_t>>(
        static_cast<std::size_t>(h) * static_cast<std::size_t>((w + 7) / 8), 0);
    return Raster(std::move(buffer), 0, w, h);
}

Raster Raster::fromRgba(const std::uint8_t* rgba, std::size_t size, int width, int height) {
    requireRgba(size, width, height);
    Raster out = blank(width, height);
    std::uint8_t* bits = out.m_buffer->data();
    const int stride = out.bytesPerRow();
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* px = rgba + static_cast<std::size_t>(y) * 4 * width;
        std::uint8_t* row = bits + static_cast<std::size_t>(y) * stride;
        for (int x = 0; x < width; ++x, px += 4) {
            if (luminanceOverWhite(px[0], px[1], px[2], px[3]) < 128) {
                // The highest bit is the leftmost dot: x = 10 sets 0x20 in byte 1 of the row.
                row[x >> 3] |= static_cast<std::uint8_t>(0x80 >> (x & 7));
            }
        }
    }
    return out;
}

Raster Raster::fromArgb32(const std::uint8_t* pixels, std::size_t stride, int width, int height) {
    // Only the stride can be tested, as no buffer size is passed: the caller must provide all the
    // rows that height promises.
    if (width < 0 || height < 0 || stride < 4 * static_cast<std::size_t>(width)) {
        throw ArgumentError(
            QStringLiteral("stride"),
            QStringLiteral("stride %1 is short for %2 pixels").arg(stride).arg(width));
    }
    Raster out = blank(width, height);
    std::uint8_t* bits = out.m_buffer->data();
    const int bytes = out.bytesPerRow();
    constexpr std::uint32_t kWhite = 0xFFFFFFFFu;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* line = pixels + static_cast<std::size_t>(y) * stride;
        std::uint8_t* row = bits + static_cast<std::size_t>(y) * bytes;
        for (int x = 0; x < width; ++x) {
            std::uint32_t px;
            // memcpy reads the pixel without needing an aligned address. The shifts below then
            // take alpha from the top byte and blue from the lowest of the native 32-bit value.
            std::memcpy(&px, line + 4 * static_cast<std::size_t>(x), 4);
            // A page is mostly paper: white needs no arithmetic.
            if (px == kWhite) {
                continue;
            }
            if (luminanceOverWhite(
                    static_cast<std::uint8_t>(px >> 16), static_cast<std::uint8_t>(px >> 8),
                    static_cast<std::uint8_t>(px), static_cast<std::uint8_t>(px >> 24)) < 128) {
                row[x >> 3] |= static_cast<std::uint8_t>(0x80 >> (x & 7));
            }
        }
    }
    return out;
}

const std::uint8_t* Raster::data() const {
    return m_buffer ? m_buffer->data() + m_offset : nullptr;
}

QByteArray Raster::bytes() const {
    // This QByteArray constructor copies, so later setDot() calls do not reach the result.
    return QByteArray(reinterpret_cast<const char*>(data()), static_cast<qsizetype>(size()));
}

bool Raster::dot(int x, int y) const {
    // Points outside read as white, and setDot() ignores them, so neither touches memory beyond
    // the view.
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) {
        return false;
    }
    return (data()[static_cast<std::size_t>(y) * bytesPerRow() + (x >> 3)] & (0x80 >> (x & 7))) !=
           0;
}

void Raster::setDot(int x, int y, bool black) {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) {
        return;
    }
    // The offset makes y relative to this view: y = 0 in a band that starts at row 128 changes row
    // 128 of the whole image.
    std::uint8_t& byte =
        (*m_buffer)[m_offset + static_cast<std::size_t>(y) * bytesPerRow() + (x >> 3)];
    const auto bit = static_cast<std::uint8_t>(0x80 >> (x & 7));
    byte = black ? (byte | bit) : (byte & ~bit);
}

// Nothing is clamped: the caller keeps first and first + count within this view's height.
Raster Raster::rows(int first, int count) const {
    return Raster(m_buffer, m_offset + static_cast<std::size_t>(first) * bytesPerRow(), m_width,
                  count);
}

Raster Raster::trimBottom() const {
    const int stride = bytesPerRow();
    int last = -1;
    for (int y = m_height - 1; y >= 0 && last < 0; --y) {
        const std::uint8_t* row = data() + static_cast<std::size_t>(y) * stride;
        if (std::any_of(row, row + stride, [](std::uint8_t b) { return b != 0; })) {
            last = y;
        }
    }
    // Also true for a height of 0, where both sides are -1, so an empty raster returns unchanged.
    if (last == m_height - 1) {
        return *this;
    }
    // If the last black dot is in row 9, 10 rows stay. A blank raster keeps one row instead of
    // shrinking to none.
    return rows(0, std::min(std::max(last + 1, 1), m_height));
}

std::vector<Raster> Raster::bands() const {
    std::vector<Raster> out;
    // 300 rows give bands of 128, 128 and 44; a height of 0 gives no band.
    for (int y = 0; y < m_height; y += 128) {
        out.push_back(rows(y, std::min(128, m_height - y)));
    }
    return out;
}

// The comparison includes the padding bits at the row ends, which blank() clears and setDot()
// cannot reach. The size test keeps null pointers of empty rasters away from memcmp.
bool Raster::sameImage(const Raster& other) const {
    return m_width == other.m_width && m_height == other.m_height &&
           (size() == 0 || std::memcmp(data(), other.data(), size()) == 0);
}

GreyscaleImage GreyscaleImage::fromRgba(const std::uint8_t* rgba, std::size_t size, int width,
                                        int height) {
    requireRgba(size, width, height);
    auto buffer = std::make_shared<std::vector<std::uint8_t>>(static_cast<std::size_t>(width) *
                                                              static_cast<std::size_t>(height));
    std::uint8_t* out = buffer->data();
    const std::size_t n = buffer->size();
    // Reads 4 bytes for each grey byte written, which requireRgba() has checked against the size.
    for (std::size_t i = 0; i < n; ++i, rgba += 4) {
        out[i] = static_cast<std::uint8_t>(luminanceOverWhite(rgba[0], rgba[1], rgba[2], rgba[3]));
    }
    return GreyscaleImage(std::move(buffer), width, height);
}

const std::uint8_t* GreyscaleImage::pixels() const {
    return m_buffer ? m_buffer->data() : nullptr;
}

GreyscaleImage GreyscaleImage::trimBottom() const {
    int last = -1;
    for (int y = m_height - 1; y >= 0 && last < 0; --y) {
        const std::uint8_t* row = pixels() + static_cast<std::size_t>(y) * m_width;
        // Uses the black limit of the one-bit rasters, so a tail with nothing darker than 128 is
        // trimmed as blank even if it is faintly grey.
        if (std::any_of(row, row + m_width, [](std::uint8_t p) { return p < 128; })) {
            last = y;
        }
    }
    if (last == m_height - 1) {
        return *this;
    }
    // The rows kept are the first ones of the same buffer.
    return GreyscaleImage(m_buffer, m_width, std::min(std::max(last + 1, 1), m_height));
}

}  // namespace velora
