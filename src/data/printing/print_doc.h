#pragma once

#include <QString>

#include <variant>
#include <vector>

namespace velora {

// A paper document as a list of blocks that say what is printed, not where
// or in how many dots. The same document is laid out for 58 mm or 80 mm
// paper, printed, or saved as a PDF.

enum class PrintAlign { start, center };
enum class PrintSize { fine, body, strong, title };

// "PrintAlign.center", "PrintSize.fine".
QString toString(PrintAlign align);
QString toString(PrintSize size);

// The font size in dots (one canvas pixel is one printer dot): the narrow
// column for paper of at most 400 dots, the wide one above.
int fontDots(PrintSize size, int paperDots);
bool isNarrowPaper(int paperDots);

// One paragraph across the printable width, wrapped when long. `ltr` forces
// left-to-right; otherwise the direction follows the text's letters.
struct PrintText {
    QString text;
    PrintAlign align = PrintAlign::start;
    PrintSize size = PrintSize::body;
    bool bold = false;
    bool ltr = false;
    bool operator==(const PrintText&) const = default;
};

// One row: the label at the right edge, the value at the left edge in the
// face for figures.
struct PrintPair {
    QString label;
    QString value;
    PrintSize size = PrintSize::body;
    bool bold = false;
    bool operator==(const PrintPair&) const = default;
};

// A line across the printable width, 3 dots thick when heavy, else 1.
struct PrintRule {
    bool heavy = false;
    bool operator==(const PrintRule&) const = default;
};

// Blank vertical space.
struct PrintGap {
    int dots = 0;
    bool operator==(const PrintGap&) const = default;
};

// A Code 128-B symbol of `data`, 70 dots tall and centred, with `data` under
// it. Data that Code 128-B cannot carry prints nothing at all.
struct PrintBarcode {
    QString data;
    bool operator==(const PrintBarcode&) const = default;
};

// The caption at the right edge and a thin line for signing beside it.
struct PrintSignature {
    QString caption;
    bool operator==(const PrintSignature&) const = default;
};

using PrintBlock =
    std::variant<PrintText, PrintPair, PrintRule, PrintGap, PrintBarcode, PrintSignature>;

struct PrintDoc {
    // The spooler job name and the export file name.
    QString name;
    std::vector<PrintBlock> blocks;
    bool operator==(const PrintDoc&) const = default;
};

}  // namespace velora
