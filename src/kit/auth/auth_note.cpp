#include "kit/auth/auth_note.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "kit/auth/auth_field.h"
#include "kit/auth/auth_inline_button.h"
#include "kit/icon/ic.h"
#include "kit/layout/scale_hook.h"
#include "kit/text/text_block.h"
#include "kit/theme/app_text.h"
#include "kit/theme/display_scale.h"
#include "kit/theme/kit_styles.h"
#include "kit/theme/tokens.h"

namespace velora {

const NoteStyle& AuthNote::styleOf(AuthNoteTone tone) {
    switch (tone) {
        case AuthNoteTone::info:
            return NoteStyle::authInfo;
        case AuthNoteTone::error:
            return NoteStyle::authError;
        case AuthNoteTone::ok:
            return NoteStyle::authOk;
    }
    return NoteStyle::authInfo;
}

QColor AuthNote::fillOf(AuthNoteTone tone) {
    return styleOf(tone).fill;
}

QColor AuthNote::inkOf(AuthNoteTone tone) {
    return styleOf(tone).ink;
}

AuthNote::AuthNote(QString text, AuthNoteTone tone, AuthInlineButton* action, QWidget* parent)
    : QWidget(parent), m_tone(tone), m_action(action) {
    setObjectName(QStringLiteral("authNote"));
    const NoteStyle& style = styleOf(tone);
    auto* row = new QHBoxLayout(this);
    auto* icon = new Ic(tone == AuthNoteTone::ok ? PosIcon::check : PosIcon::alert, style.iconSide,
                        style.ink, this);
    icon->setObjectName(QStringLiteral("authNoteIcon"));
    row->addWidget(icon, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    m_text = new TextBlock(std::move(text), style.text(), this);
    m_text->setObjectName(QStringLiteral("authNoteText"));
    column->addWidget(m_text);
    if (m_action) {
        m_action->setParent(this);
        column->addWidget(m_action, 0, Qt::AlignLeading);
    }
    row->addLayout(column, 1);
    onDisplayScale(this, [row, column, s = &style] {
        row->setContentsMargins(dpMargins(s->padH + AuthField::kHaloInset, s->padV,
                                          s->padH + AuthField::kHaloInset, s->padV));
        row->setSpacing(dpi(s->gap));
        column->setSpacing(dpi(s->gap));
    });
}

QString AuthNote::text() const {
    return m_text->text();
}

void AuthNote::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(
        QRectF(rect()).adjusted(dp(AuthField::kHaloInset), 0, -dp(AuthField::kHaloInset), 0),
        dp(styleOf(m_tone).radius), dp(styleOf(m_tone).radius));
    painter.fillPath(path, fillOf(m_tone));
}

}  // namespace velora
