#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

namespace velora {

class ProviderContainer;

// One section of the settings page: its title and what builds its content
// (none while the section is not built yet: the page then says so).
struct SettingsSection {
    QString id;
    QString title;
    std::function<QWidget*(ProviderContainer&)> build;
};

// The sections of the settings page, in order.
QList<SettingsSection> settingsSections();

// Sections whose content belongs to another area (the account section, the
// printer and scanner card) take their builder from the screen registry,
// which the program fills at start-up.

// The page of the settings destination: one card per section.
class SettingsPage : public QWidget {
    Q_OBJECT
public:
    explicit SettingsPage(ProviderContainer& container, QWidget* parent = nullptr);
};

}  // namespace velora
