/*
 * Builds the pills once, in the constructor, as children placed by a flow layout. No flag is kept
 * afterwards: the child widgets are the only record of what applies, and pills() reads them back.
 */
#include "kit/catalogue/dispense_badges.h"

#include "kit/catalogue/catalogue_pill.h"
#include "kit/layout/flow_layout.h"
#include "kit/theme/tokens.h"

namespace velora {

DispenseBadges::DispenseBadges(bool requiresPrescription, bool isControlled, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("dispenseBadges"));
    // This case leaves before the layout is made, so pills() finds no children and returns an
    // empty list.
    if (!requiresPrescription && !isControlled) {
        setFixedSize(0, 0);
        return;
    }
    auto* flow = new FlowLayout(this, 4, 4);
    flow->setContentsMargins(0, 0, 0, 0);
    if (requiresPrescription) {
        auto* pill =
            new CataloguePill(QStringLiteral("وصفة"), T::orange, T::orangeSoft, false, 10.5, this);
        pill->setObjectName(QStringLiteral("dispensePrescription"));
        pill->setToolTip(QStringLiteral("تُصرف بوصفة طبية"));
        flow->addWidget(pill);
    }
    if (isControlled) {
        auto* pill = new CataloguePill(QStringLiteral("مراقَبة"), T::dangerDeep, T::dangerSoft,
                                       false, 10.5, this);
        pill->setObjectName(QStringLiteral("dispenseControlled"));
        pill->setToolTip(QStringLiteral("مادة مراقَبة"));
        flow->addWidget(pill);
    }
}

QList<QWidget*> DispenseBadges::pills() const {
    QList<QWidget*> out;
    // Direct children are listed in the order they were created, so the prescription pill comes
    // before the controlled one as long as the constructor builds them that way round.
    for (auto* child : findChildren<CataloguePill*>(Qt::FindDirectChildrenOnly))
        out.append(child);
    return out;
}

}  // namespace velora
