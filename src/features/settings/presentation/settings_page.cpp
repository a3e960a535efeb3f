#include "features/settings/presentation/settings_page.h"

#include "features/navigation/presentation/screen_registry.h"
#include "kit/page/page_body.h"
#include "kit/page/page_card.h"
#include "kit/page/page_fab.h"
#include "kit/page/page_hero.h"
#include "kit/text/text_block.h"
#include "kit/theme/colour_roles.h"
#include "kit/theme/display_scale.h"

#include <QVBoxLayout>

namespace velora {

QList<SettingsSection> settingsSections() {
    QList<SettingsSection> sections{
        {QStringLiteral("account"), QStringLiteral("الحساب"), {}},
        {QStringLiteral("pharmacy"), QStringLiteral("الصيدلية"), {}},
        {QStringLiteral("selling"), QStringLiteral("البيع والعملة"), {}},
        {QStringLiteral("devices"), QStringLiteral("الطابعة والماسح"), {}},
        {QStringLiteral("sync"), QStringLiteral("المزامنة"), {}},
        {QStringLiteral("push"), QStringLiteral("الإشعارات"), {}},
    };
    for (SettingsSection& section : sections) {
        if (!section.build) {
            section.build = settingsSectionBuilder(section.id);
        }
    }
    return sections;
}

SettingsPage::SettingsPage(ProviderContainer& container, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("settingsPage"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* body = new PageBody;
    body->addSection(new PageHero(QStringLiteral("إعدادات النظام"), PosIcon::settings));
    for (const SettingsSection& section : settingsSections()) {
        if (section.build) {
            QWidget* content = section.build(container);
            content->setObjectName(content->objectName().isEmpty()
                                       ? QStringLiteral("settingsSection-") + section.id
                                       : content->objectName());
            content->setProperty("settingsSection", section.id);
            body->addSection(content);
            continue;
        }
        PageCardOptions options;
        options.title = section.title;
        auto* card = new PageCard(options);
        card->setObjectName(QStringLiteral("settingsSection-") + section.id);
        card->setProperty("settingsSection", section.id);
        // The note keeps its distance from the card's edges through a layout
        // of its own: a text block paints over its own contents margins.
        auto* noteBox = new QWidget;
        noteBox->setObjectName(QStringLiteral("settingsPendingNote"));
        auto* noteLayout = new QVBoxLayout(noteBox);
        noteLayout->setContentsMargins(dpi(16), dpi(12), dpi(16), dpi(14));
        noteLayout->addWidget(new TextBlock(QStringLiteral("هذا القسم قيد الإعداد."),
                                            AppText::sans(13).withColor(T::muted)));
        card->addChild(noteBox);
        body->addSection(card);
    }
    column->addWidget(body);
}

}  // namespace velora
