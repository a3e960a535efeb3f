#pragma once

// Small helpers for tests of paper documents: find blocks by their texts and
// write what was built as a picture for a person to look at.

#include <QDir>
#include <QImage>
#include <QString>

#include <optional>

#include "data/printing/doc_rasteriser.h"
#include "data/printing/print_doc.h"
#include "support/test_dirs.h"

namespace velora::testing {

// The first pair whose label is `label`.
inline std::optional<PrintPair> pairOf(const PrintDoc& doc, const QString& label) {
    for (const auto& b : doc.blocks) {
        if (const auto* p = std::get_if<PrintPair>(&b); p && p->label == label) {
            return *p;
        }
    }
    return std::nullopt;
}

// Index of the first text block that reads `text`, or -1.
inline int textIndex(const PrintDoc& doc, const QString& text) {
    for (size_t i = 0; i < doc.blocks.size(); ++i) {
        if (const auto* t = std::get_if<PrintText>(&doc.blocks[i]); t && t->text == text) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

inline int pairIndex(const PrintDoc& doc, const QString& label) {
    for (size_t i = 0; i < doc.blocks.size(); ++i) {
        if (const auto* p = std::get_if<PrintPair>(&doc.blocks[i]); p && p->label == label) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

inline QImage imageOf(const Raster& r) {
    QImage image(r.width(), r.height(), QImage::Format_Grayscale8);
    for (int y = 0; y < r.height(); ++y) {
        uchar* line = image.scanLine(y);
        for (int x = 0; x < r.width(); ++x) {
            line[x] = r.dot(x, y) ? 0 : 255;
        }
    }
    return image;
}

// Writes `image` as <build>/screens/documents/<name>.
inline QString saveShot(const QImage& image, const QString& name) {
    const QString dir = velora::testing::testBuildDir() + QStringLiteral("/screens/documents");
    QDir().mkpath(dir);
    const QString path = dir + QLatin1Char('/') + name;
    image.save(path);
    return path;
}

inline QString saveShot(const PrintDoc& doc, const QString& name,
                        const PaperProfile& paper = PaperProfile::mm80()) {
    return saveShot(imageOf(DocRasteriser().renderNow(doc, paper)), name);
}

}  // namespace velora::testing
