#pragma once

#include <QByteArray>

#include <cstdint>
#include <memory>
#include <vector>

namespace velora {

// A 1-bit printer image: rows of (width + 7) / 8 bytes, the most significant
// bit of each byte the leftmost dot, a set bit a black dot — the row layout
// that GS v 0 takes. Cut and banded rasters are views on the buffer of the one
// they came from, never copies.
class Raster {
public:
    Raster() = default;

    static Raster blank(int width, int height);
    // Thresholds RGBA bytes (row after row, 4 per pixel): a pixel is black
    // when its luminance over white is below 128. Throws ArgumentError
    // "rgba is N bytes; need M for WxH" when fewer than 4 × width × height
    // bytes are given.
    static Raster fromRgba(const std::uint8_t* rgba, std::size_t size, int width, int height);
    // The same threshold over 32-bit 0xAARRGGBB pixels (premultiplied, as
    // QImage's native format holds them), `stride` bytes from row to row.
    static Raster fromArgb32(const std::uint8_t* pixels, std::size_t stride, int width, int height);

    int width() const { return m_width; }
    int height() const { return m_height; }
    int bytesPerRow() const { return (m_width + 7) / 8; }
    // height × bytesPerRow bytes.
    const std::uint8_t* data() const;
    std::size_t size() const {
        return static_cast<std::size_t>(m_height) * static_cast<std::size_t>(bytesPerRow());
    }
    QByteArray bytes() const;

    bool dot(int x, int y) const;
    void setDot(int x, int y, bool black);

    // Drops the rows below the last row that holds ink, keeping at least one.
    Raster trimBottom() const;
    // Consecutive rasters of at most 128 rows from the top.
    std::vector<Raster> bands() const;

    // Whether two rasters are one image (same size, same dots).
    bool sameImage(const Raster& other) const;

private:
    Raster(std::shared_ptr<std::vector<std::uint8_t>> buffer, std::size_t offset, int width,
           int height);
    Raster rows(int first, int count) const;

    std::shared_ptr<std::vector<std::uint8_t>> m_buffer;
    std::size_t m_offset = 0;
    int m_width = 0;
    int m_height = 0;
};

// An 8-bit image for PDF: one byte per pixel row after row, 0 black to 255
// white.
class GreyscaleImage {
public:
    GreyscaleImage() = default;

    // The luminance of each pixel over white. Throws like Raster::fromRgba.
    static GreyscaleImage fromRgba(const std::uint8_t* rgba, std::size_t size, int width,
                                   int height);

    int width() const { return m_width; }
    int height() const { return m_height; }
    const std::uint8_t* pixels() const;
    std::size_t size() const {
        return static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height);
    }

    // Drops the rows below the last row with a pixel below 128, keeping at
    // least one.
    GreyscaleImage trimBottom() const;

private:
    GreyscaleImage(std::shared_ptr<std::vector<std::uint8_t>> buffer, int width, int height)
        : m_buffer(std::move(buffer)), m_width(width), m_height(height) {}

    std::shared_ptr<std::vector<std::uint8_t>> m_buffer;
    int m_width = 0;
    int m_height = 0;
};

// The luminance of an RGBA pixel laid over white, 0 to 255.
int luminanceOverWhite(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a);

}  // namespace velora
