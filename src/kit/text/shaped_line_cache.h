#pragma once

// One-line shaped texts kept between paints, looked up by text, style, room
// and direction at the current display scale. A table's cells repeat the same
// few texts (types, dates, places) across rows and repaints, so a view that
// paints through one shapes only the texts it has not met. A reference holds
// until the next text is asked for (the store is emptied when it is full).

#include <QHash>
#include <QString>

#include "kit/text/shaped_text.h"
#include "kit/theme/app_text.h"

namespace velora {

class ShapedLineCache {
public:
    // `text` on one line in `style`, cut with an ellipsis at `width`.
    const ShapedText& line(const QString& text, const TextStyle& style, qreal width,
                           Qt::LayoutDirection direction);
    void clear() { m_kept.clear(); }

private:
    struct Key {
        QString text;
        TextStyle style;
        int width;
        int direction;
        qreal scale;
        bool operator==(const Key&) const = default;
    };
    friend size_t qHash(const Key& key, size_t seed);
    QHash<Key, ShapedText> m_kept;
};

}  // namespace velora
