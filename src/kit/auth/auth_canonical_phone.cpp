/*
 * Lays out a check icon, a lead text and the number in one row, of which only the number changes
 * later, through setPhone.
 */
#include "kit/auth/auth_canonical_phone.h"

#include <QHBoxLayout>

#include "kit/icon/ic.h"
#include "kit/layout/scale_hook.h"
#include "kit/text/text_block.h"
#include "kit/theme/app_text.h"
#include "kit/theme/display_scale.h"
#include "kit/theme/tokens.h"

namespace velora {

AuthCanonicalPhone::AuthCanonicalPhone(const QString& normalised, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("authCanonicalPhone"));
    auto* row = new QHBoxLayout(this);
    auto* icon = new Ic(PosIcon::check, 13, T::greenDark, this);
    row->addWidget(icon);
    auto* lead =
        new TextBlock(QStringLiteral("سيُحفظ باسم "), AppText::sans(11.5).withColor(T::muted), this);
    lead->setObjectName(QStringLiteral("authCanonicalPhoneLead"));
    lead->setSingleLine(true);
    // Both texts stay at their natural width, and the stretch at the end takes the rest, so number
    // and lead stay together.
    lead->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    row->addWidget(lead);
    m_number =
        new TextBlock(QString(), AppText::mono(12).withWeight(700).withColor(T::brand), this);
    m_number->setObjectName(QStringLiteral("authCanonicalPhoneNumber"));
    m_number->setSingleLine(true);
    // Without this the plus sign could land on the wrong side of the digits in right-to-left text.
    m_number->setLtr(true);
    m_number->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    row->addWidget(m_number);
    row->addStretch(1);
    setPhone(normalised);
    onDisplayScale(this, [row] {
        row->setContentsMargins(dpMargins(6, 0, 6, 0));
        row->setSpacing(dpi(4));
    });
}

// The plus is always added: "123" shows as "+123", and an empty string as "+" alone.
void AuthCanonicalPhone::setPhone(const QString& normalised) {
    m_number->setText(QStringLiteral("+") + normalised);
}

QString AuthCanonicalPhone::shownPhone() const {
    return m_number->text();
}

}  // namespace velora
