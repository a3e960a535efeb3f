/*
 * Builds a printer job by appending commands to one byte buffer. Each method adds its bytes and
 * returns the object, so calls chain and their order is the order the printer receives. Nothing
 * clears the buffer.
 */
#include "data/printing/esc_pos.h"

#include <algorithm>

namespace velora {

namespace {
char byte(int value) {
    return static_cast<char>(static_cast<unsigned char>(value & 0xFF));
}
}  // namespace

EscPos& EscPos::initialise() {
    m_bytes.append("\x1B\x40", 2);
    return *this;
}

EscPos& EscPos::align() {
    m_bytes.append("\x1B\x61\x01", 3);
    return *this;
}

EscPos& EscPos::kickDrawer(int onTime, int offTime) {
    // The length is given because the command contains a zero byte, which would otherwise end the
    // string early.
    m_bytes.append("\x1B\x70\x00", 3);
    m_bytes.append(byte(std::clamp(onTime, 1, 255)));
    m_bytes.append(byte(std::clamp(offTime, 1, 255)));
    return *this;
}

EscPos& EscPos::raster(const Raster& image) {
    for (const Raster& band : image.bands()) {
        const int x = band.bytesPerRow();
        const int y = band.height();
        m_bytes.append("\x1D\x76\x30\x00", 4);
        // Low byte first: 300 is sent as 2C 01. The size must match the band's bytes that follow.
        m_bytes.append(byte(x));
        m_bytes.append(byte(x >> 8));
        m_bytes.append(byte(y));
        m_bytes.append(byte(y >> 8));
        m_bytes.append(reinterpret_cast<const char*>(band.data()),
                       static_cast<qsizetype>(band.size()));
    }
    return *this;
}

EscPos& EscPos::feedDots(int dots) {
    m_bytes.append("\x1B\x4A", 2);
    m_bytes.append(byte(std::clamp(dots, 0, 255)));
    return *this;
}

EscPos& EscPos::feedLines(int lines) {
    m_bytes.append("\x1B\x64", 2);
    m_bytes.append(byte(std::clamp(lines, 0, 255)));
    return *this;
}

EscPos& EscPos::cut() {
    m_bytes.append("\x1D\x56\x42\x00", 4);
    return *this;
}

}  // namespace velora
