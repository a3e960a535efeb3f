/*
 * Gives the print enums their text names and turns a print size and a paper width into a font
 * size, with isNarrowPaper() choosing between two columns of sizes.
 */
#include "data/printing/print_doc.h"

namespace velora {

QString toString(PrintAlign align) {
    switch (align) {
        case PrintAlign::start:
            return QStringLiteral("PrintAlign.start");
        case PrintAlign::center:
            return QStringLiteral("PrintAlign.center");
    }
    // Reached only by a value outside the enumerators, such as one made by a cast.
    return {};
}

QString toString(PrintSize size) {
    switch (size) {
        case PrintSize::fine:
            return QStringLiteral("PrintSize.fine");
        case PrintSize::body:
            return QStringLiteral("PrintSize.body");
        case PrintSize::strong:
            return QStringLiteral("PrintSize.strong");
        case PrintSize::title:
            return QStringLiteral("PrintSize.title");
    }
    return {};
}

bool isNarrowPaper(int paperDots) {
    // 400 itself is narrow: body text is 21 dots at 400 and 24 at 401.
    return paperDots <= 400;
}

int fontDots(PrintSize size, int paperDots) {
    const bool narrow = isNarrowPaper(paperDots);
    switch (size) {
        case PrintSize::fine:
            return narrow ? 17 : 19;
        case PrintSize::body:
            return narrow ? 21 : 24;
        case PrintSize::strong:
            return narrow ? 24 : 27;
        case PrintSize::title:
            return narrow ? 32 : 38;
    }
    return narrow ? 21 : 24;
}

}  // namespace velora
