#pragma once

#include <QWidget>

class QVBoxLayout;

namespace velora {

class ProviderContainer;
class PushSettingsViewHolder;
struct PushSettingsView;

// The owner's notification preferences on the settings page.
class PushSettingsSection : public QWidget {
    Q_OBJECT
public:
    explicit PushSettingsSection(ProviderContainer& container, QWidget* parent = nullptr);

private:
    void show(const PushSettingsView& view);

    PushSettingsViewHolder* m_view;
    QVBoxLayout* m_column;
};

}  // namespace velora
