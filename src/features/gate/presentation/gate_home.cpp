/*
 * Makes the widget the gate shows as home: the registered factory's if there is one, otherwise a
 * page with a fixed heading and the pharmacy's name, which a listener on pharmacyProvider fills
 * in.
 */
#include "features/gate/presentation/gate_home.h"

#include "core/providers/provider_container.h"
#include "core/session/session_providers.h"
#include "domain/common/iqd.h"
#include "features/navigation/presentation/screen_registry.h"
#include "kit/text/text_block.h"
#include "kit/theme/app_text.h"
#include "kit/theme/colour_roles.h"

#include <QPalette>
#include <QPointer>
#include <QVBoxLayout>

namespace velora {

QWidget* makeGateHome(ProviderContainer& container) {
    // The program hands in the shell's home at start-up; without it the gate
    // shows a plain page.
    if (const auto factory = gateHomeFactory()) {
        // Nothing below runs in this case, so the grouping of amounts is left to the factory's
        // home.
        return factory(container);
    }
    auto* home = new QWidget;
    home->setObjectName(QStringLiteral("pharmacyHomePlaceholder"));
    home->setAutoFillBackground(true);
    QPalette palette = home->palette();
    palette.setColor(QPalette::Window, T::page);
    home->setPalette(palette);
    auto* layout = new QVBoxLayout(home);
    layout->addStretch(1);
    auto* heading = new TextBlock(QStringLiteral("الجهاز جاهز للعمل"),
                                  AppText::sans(19).withWeight(800).withColor(T::ink), home);
    heading->setAlign(TextBlock::Align::center);
    layout->addWidget(heading);
    auto* name = new TextBlock(QString(), AppText::sans(13.5).withColor(T::muted), home);
    name->setObjectName(QStringLiteral("pharmacyHomeName"));
    name->setAlign(TextBlock::Align::center);
    layout->addWidget(name);
    layout->addStretch(1);

    // Goes null when the label is destroyed, so a call that comes after that skips the label but
    // still sets the grouping.
    QPointer<TextBlock> shown(name);
    // Also runs once straight away, so a pharmacy that is already loaded shows without waiting for
    // a change.
    container.listen(pharmacyProvider, home,
                     [shown](const AsyncValue<std::optional<Pharmacy>>& value) {
                         const std::optional<Pharmacy>* pharmacy = value.valueOrNull();
                         // The pointer is null without a value and the optional is empty without a
                         // pharmacy; both leave the earlier name and grouping in place.
                         if (!pharmacy || !*pharmacy) {
                             return;
                         }
                         Iqd::groupThousands = (*pharmacy)->groupThousands;
                         if (shown) {
                             shown->setText((*pharmacy)->name);
                         }
                     },
                     {.fireImmediately = true});
    return home;
}

}  // namespace velora
