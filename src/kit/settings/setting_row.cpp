/*
 * Lays out one settings row, text and control, and the hairlines between rows. The constructor
 * builds the text column once; rebuild() then arranges that column and the control side by side or
 * stacked, first from the constructor and later when LayoutWatch reports a layout. The widgets
 * outlive each rearrangement, and only the layout items around them are replaced.
 */
#include "kit/settings/setting_row.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "kit/page/layout_watch_p.h"
#include "kit/text/text_block.h"
#include "kit/theme/colour_roles.h"
#include "kit/theme/display_scale.h"

namespace velora {

namespace {
const QColor& kHighlight = Roles::settingHighlight;
}  // namespace

SettingRow::SettingRow(QString label, QString hint, QWidget* control, bool highlight,
                       QWidget* parent)
    : QWidget(parent), m_control(control), m_highlight(highlight) {
    setObjectName(QStringLiteral("settingRow"));
    m_text = new QWidget(this);
    auto* column = new QVBoxLayout(m_text);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* l = new TextBlock(std::move(label), AppText::sans(13.5).withWeight(600));
    l->setObjectName(QStringLiteral("settingRowLabel"));
    column->addWidget(l);
    if (!hint.isEmpty()) {
        column->addSpacing(dpi(3));
        m_hint = new TextBlock(std::move(hint),
                               AppText::sans(11.5).withColor(T::muted).withLineHeight(1.45));
        m_hint->setObjectName(QStringLiteral("settingRowHint"));
        m_hint->setMaximumWidth(dpi(420));
        column->addWidget(m_hint, 0, Qt::AlignLeading);
    }
    if (control) {
        // The row becomes the control's owner. m_control is a QPointer, so if the control is
        // deleted elsewhere it turns null and rebuild() leaves it out.
        control->setParent(this);
    }
    m_watch = new LayoutWatch(this, [this](const PosLayout& layout) { rebuild(layout); });
    // The first arrangement needs m_text and the control in place, so it comes last.
    rebuild(m_watch->layout());
}

void SettingRow::rebuild(const PosLayout& layout) {
    const bool stacked = layout.settingsRowStacks();
    // m_built lets the first call through on a wide layout, where m_stacked already holds false
    // and would look unchanged.
    if (m_built && stacked == m_stacked) {
        return;
    }
    m_built = true;
    m_stacked = stacked;
    // One box for the row's life, turned and refilled: the change may come
    // in the middle of a layout pass over this row, which must not find its
    // layout deleted under it.
    auto* box = qobject_cast<QBoxLayout*>(this->layout());
    if (!box) {
        box = new QBoxLayout(QBoxLayout::LeftToRight, this);
        box->setContentsMargins(dpMargins(18, 15, 18, 15));
        box->setSpacing(0);
    }
    while (QLayoutItem* item = box->takeAt(0)) {
        // takeAt() hands the item over to the caller. Deleting it frees the wrapper or the
        // spacing, not the widget it points to.
        delete item;  // the widgets stay
    }
    box->setDirection(stacked ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    if (stacked) {
        box->addWidget(m_text);
        if (m_control) {
            box->addSpacing(dpi(9));
            box->addWidget(m_control, 0, Qt::AlignLeading);
        }
    } else {
        // Stretch 1 gives the text the spare width, which pushes the control to the end edge.
        box->addWidget(m_text, 1, Qt::AlignVCenter);
        if (m_control) {
            box->addSpacing(dpi(18));
            box->addWidget(m_control, 0, Qt::AlignVCenter);
        }
    }
}

void SettingRow::paintEvent(QPaintEvent*) {
    if (m_highlight) {
        QPainter p(this);
        p.fillRect(rect(), kHighlight);
    }
}

// Three parts give five widgets, and one part or none gives no divider. The new dividers have no
// parent, so the caller has to place them in a layout or own them.
QList<QWidget*> settingRows(const QList<QWidget*>& parts) {
    QList<QWidget*> out;
    for (int i = 0; i < parts.size(); ++i) {
        if (i > 0) {
            out.append(new SettingDivider);
        }
        out.append(parts[i]);
    }
    return out;
}

SettingDivider::SettingDivider(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("settingDivider"));
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SettingDivider::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), T::soft);
}

}  // namespace velora
