/*
 * Builds a placeholder page from a hero header and an empty-state note, both carrying the same
 * title and icon. The shorter constructor takes the title from the destination's own info and
 * delegates to the other.
 */
#include "features/shell/presentation/plain_page.h"

#include "features/navigation/presentation/destination_icon.h"
#include "kit/page/page_body.h"
#include "kit/page/page_empty.h"
#include "kit/page/page_fab.h"
#include "kit/page/page_hero.h"

#include <QVBoxLayout>

namespace velora {

PlainPage::PlainPage(Destination destination, QWidget* parent)
    : PlainPage(destination, destinations::info(destination).pageTitle, parent) {}

PlainPage::PlainPage(Destination destination, QString title, QWidget* parent)
    : QWidget(parent), m_destination(destination) {
    // The name comes from the destination and not from the title, so two pages of one destination
    // share it unless the caller renames one afterwards, as the simple sell host does.
    setObjectName(QStringLiteral("plainPage-") + destinations::name(destination));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* body = new PageBody;
    body->addSection(new PageHero(title, destinationIcon(destination)));
    body->addSection(new PageEmpty(destinationIcon(destination), title,
                                   QStringLiteral("هذه الصفحة قيد الإعداد وستتوفر قريباً.")));
    column->addWidget(body);
}

}  // namespace velora
