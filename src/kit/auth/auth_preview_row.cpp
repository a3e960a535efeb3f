/*
 * Puts a label and a replaceable value on one line. The constructor leaves the value empty and
 * fills it through setValue, so first and later values take the same path.
 */
#include "kit/auth/auth_preview_row.h"

#include <QHBoxLayout>

#include "kit/layout/scale_hook.h"
#include "kit/text/text_block.h"
#include "kit/theme/app_text.h"
#include "kit/theme/display_scale.h"
#include "kit/theme/tokens.h"

namespace velora {

AuthPreviewRow::AuthPreviewRow(QString label, std::optional<QString> value, bool mono,
                               QWidget* parent)
    : QWidget(parent), m_mono(mono) {
    setObjectName(QStringLiteral("authPreviewRow"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    auto* name = new TextBlock(std::move(label), AppText::sans(12).withColor(T::muted), this);
    name->setObjectName(QStringLiteral("authPreviewLabel"));
    name->setSingleLine(true);
    // The label takes no more than its own text needs. The value ignores its size hint and gets
    // the rest, so a long value is cut instead of widening the row.
    name->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    row->addWidget(name);
    m_value = new TextBlock(QString(), AppText::sans(12.5), this);
    m_value->setObjectName(QStringLiteral("authPreviewValue"));
    m_value->setSingleLine(true);
    m_value->setAlign(TextBlock::Align::end);
    m_value->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(m_value, 1);
    onDisplayScale(this, [row] { row->setSpacing(dpi(12)); });
    setValue(std::move(value));
}

void AuthPreviewRow::setValue(std::optional<QString> value) {
    if (!value) {
        // Direction, alignment, style and text are set in both branches, because the call before
        // may have left those of the other: a monospaced value replaced by a missing one must lose
        // its left-to-right layout.
        m_value->setLtr(false);
        m_value->setAlign(TextBlock::Align::end);
        m_value->setStyle(AppText::sans(12.5).withWeight(600).withColor(T::thumbHover));
        m_value->setText(QStringLiteral("—"));
        return;
    }
    m_value->setLtr(m_mono);
    // A left-to-right value ends the right-to-left row at its left edge.
    m_value->setAlign(m_mono ? TextBlock::Align::start : TextBlock::Align::end);
    m_value->setStyle(
        (m_mono ? AppText::mono(12.5) : AppText::sans(12.5)).withWeight(800).withColor(T::ink2));
    m_value->setText(*value);
}

QString AuthPreviewRow::shownValue() const {
    return m_value->text();
}

}  // namespace velora
