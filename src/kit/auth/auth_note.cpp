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
#include "kit/theme/tokens.h"

namespace velora {

QColor AuthNote::fillOf(AuthNoteTone tone) {
    switch (tone) {
        case AuthNoteTone::info:
            return T::hoverTint;
        case AuthNoteTone::error:
            return T::noteDangerFill;
        case AuthNoteTone::ok:
            return T::greenSoft;
    }
    return T::hoverTint;
}

QColor AuthNote::inkOf(AuthNoteTone tone) {
    switch (tone) {
        case AuthNoteTone::info:
            return T::brandDeep;
        case AuthNoteTone::error:
            return T::noteDangerInk;
        case AuthNoteTone::ok:
            return T::greenDark;
    }
    return T::brandDeep;
}

AuthNote::AuthNote(QString text, AuthNoteTone tone, AuthInlineButton* action, QWidget* parent)
    : QWidget(parent), m_tone(tone), m_action(action) {
    setObjectName(QStringLiteral("authNote"));
    auto* row = new QHBoxLayout(this);
    auto* icon =
        new Ic(tone == AuthNoteTone::ok ? PosIcon::check : PosIcon::alert, 16, inkOf(tone), this);
    icon->setObjectName(QStringLiteral("authNoteIcon"));
    row->addWidget(icon, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    m_text = new TextBlock(
        std::move(text),
        AppText::sans(12.5).withWeight(600).withColor(inkOf(tone)).withLineHeight(1.55), this);
    m_text->setObjectName(QStringLiteral("authNoteText"));
    column->addWidget(m_text);
    if (m_action) {
        m_action->setParent(this);
        column->addWidget(m_action, 0, Qt::AlignLeading);
    }
    row->addLayout(column, 1);
    onDisplayScale(this, [row, column] {
        row->setContentsMargins(
            dpMargins(12 + AuthField::kHaloInset, 10, 12 + AuthField::kHaloInset, 10));
        row->setSpacing(dpi(8));
        column->setSpacing(dpi(8));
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
        dp(12), dp(12));
    painter.fillPath(path, fillOf(m_tone));
}

}  // namespace velora
