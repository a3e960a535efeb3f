#pragma once

#include <QByteArray>

#include "data/printing/raster.h"

namespace velora {

// The ESC/POS byte sequence of one job. Only raster images, alignment,
// feeds, cuts and the drawer pulse are ever sent, never text.
class EscPos {
public:
    // ESC @: reset the printer.
    EscPos& initialise();
    // ESC a 1: centre what follows.
    EscPos& align();
    // ESC p 0 t1 t2: pulse drawer pin 2; both times in units of 2 ms,
    // limited to 1..255.
    EscPos& kickDrawer(int onTime = 25, int offTime = 25);
    // GS v 0, mode 0, per band of at most 128 rows: x = bytes per row and
    // y = rows, 16-bit little endian, then the band's bytes.
    EscPos& raster(const Raster& raster);
    // ESC J n: feed n dots (0..255).
    EscPos& feedDots(int dots = 90);
    // ESC d n: print and feed n lines (0..255).
    EscPos& feedLines(int lines = 4);
    // GS V 66 0: feed to the cutter and cut partially.
    EscPos& cut();

    QByteArray done() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

}  // namespace velora
