#pragma once

#include "kit/icon/pos_icon.h"
#include "kit/theme/app_text.h"

#include <QMargins>
#include <QWidget>

#include <optional>

namespace velora {

struct NoteStyle;
class TextBlock;

// The kit's note: a tinted rounded box with the icon (when there is one) at
// the start, the wrapped text beside it, and optionally a part at the end of
// the row (a link) or under the text (an action). Its looks come from a
// `NoteStyle`; the sign-in, dialog, settings and editor notes are this part
// under their styles.
class Note : public QWidget {
    Q_OBJECT
public:
    struct Parts {
        std::optional<PosIcon> icon;
        // Taken by the note: at the row's end, centred; under the text, at
        // its start.
        QWidget* after = nullptr;
        QWidget* below = nullptr;
        // Logical pixels kept clear around the box (the box is painted
        // inside them).
        QMargins inset;
        // The note's object name; its text is named name + "Text", its icon
        // name + "Icon".
        QString name = QStringLiteral("note");
        // The text's style when not the note style's own.
        std::optional<TextStyle> textStyle;
    };

    Note(QString text, const NoteStyle& style, Parts parts, QWidget* parent = nullptr);

    QString text() const;
    const NoteStyle& noteStyle() const { return *m_style; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const NoteStyle* m_style;
    QMargins m_inset;
    TextBlock* m_text;
};

}  // namespace velora
