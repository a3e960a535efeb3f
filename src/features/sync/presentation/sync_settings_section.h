#pragma once

#include <QWidget>

class QVBoxLayout;

namespace velora {

class ProviderContainer;
class SyncSettingsViewHolder;
struct SyncSettingsView;

// The sync section of the settings page: how this terminal stands with the
// backend, the queue, the comparison with the backend with its verify and
// rebuild, this terminal's code and automatic day close, and the last errors.
// It lays out the view of its SyncSettingsViewHolder and forwards taps.
class SyncSettingsSection : public QWidget {
    Q_OBJECT
public:
    explicit SyncSettingsSection(ProviderContainer& container, QWidget* parent = nullptr);

    SyncSettingsViewHolder& view() const { return *m_view; }

private:
    void show(const SyncSettingsView& view);

    SyncSettingsViewHolder* m_view;
    QVBoxLayout* m_column;
    bool m_confirmShown = false;
};

}  // namespace velora
