/*
 * Looks up a one-line text by its content, style, room, direction and display scale, and shapes it
 * only on a miss.
 */
#include "kit/text/shaped_line_cache.h"

#include "kit/theme/display_scale.h"

#include <cmath>

namespace velora {

namespace {
// Texts kept before the store is emptied and refilled.
constexpr qsizetype kShapedLinesKept = 4096;
}  // namespace

// Only part of the style is hashed; equality compares the whole key, so a collision costs time and
// not a wrong text.
size_t qHash(const ShapedLineCache::Key& key, size_t seed) {
    const TextStyle& s = key.style;
    return qHashMulti(seed, key.text, s.families.value(0), s.size, s.weight, s.color.rgba(),
                      s.struckThrough, key.width, key.direction, key.scale);
}

const ShapedText& ShapedLineCache::line(const QString& text, const TextStyle& style, qreal width,
                                        Qt::LayoutDirection direction) {
    // Widths 120.2 and 120.9 share the key 120, and the shaping below floors the width too, so the
    // kept line does not depend on which was asked for first.
    const Key key{text, style, static_cast<int>(std::floor(width)), static_cast<int>(direction),
                  DisplayScale::factor()};
    auto it = m_kept.find(key);
    if (it != m_kept.end())
        return *it;
    // Emptying must come before the insert, or the returned reference would dangle.
    if (m_kept.size() >= kShapedLinesKept)
        m_kept.clear();
    ShapedTextOptions options;
    options.width = std::floor(width);
    options.singleLine = true;
    options.direction = direction;
    return *m_kept.insert(key, ShapedText::shape(text, style, options));
}

}  // namespace velora
