#pragma once

#include <QList>
#include <QWidget>

#include <memory>
#include <optional>

#include "core/session/app_session.h"

class QVBoxLayout;

namespace velora {

class AuthScaffold;
class PinPad;
class PinUnlockFlow;
class ProviderContainer;
class TextBlock;

namespace signin {
class StaffPicker;
class TextLink;
}  // namespace signin

// The lock screen: a person picks their name (when two or more have a PIN)
// and types their PIN. It acts only through the session actions; when the
// unlock succeeds the session moves on and its host replaces the screen.
class PinUnlockScreen : public QWidget {
    Q_OBJECT
public:
    // `staff`: the people with a PIN, in order (not empty). `lastProfileId`:
    // who unlocked last. `pharmacyName`: none while the pharmacy is loading.
    PinUnlockScreen(ProviderContainer& container, QList<StaffMember> staff,
                    std::optional<QString> lastProfileId, std::optional<QString> pharmacyName,
                    QWidget* parent = nullptr);
    ~PinUnlockScreen() override;

    void setPharmacyName(std::optional<QString> name);
    // The people with a PIN as the session lists them now: the picker and the
    // subtitle follow; the pick and the digits typed stay while the picked
    // person is still listed.
    void setStaff(QList<StaffMember> staff, std::optional<QString> lastProfileId);
    PinUnlockFlow& flow() { return *m_flow; }
    PinPad* pad() const { return m_pad; }
    AuthScaffold* scaffold() const { return m_scaffold; }

    // The rows of the staff picker for `count` people at a tier: the number
    // of tiles in each row, in order.
    static QList<int> pickerRows(int count, bool tight);

private:
    void render();
    void placePicker(const QList<StaffMember>& staff);
    static QString subtitleFor(const QList<StaffMember>& staff);

    ProviderContainer& m_container;
    std::unique_ptr<PinUnlockFlow> m_flow;
    AuthScaffold* m_scaffold;
    QVBoxLayout* m_column = nullptr;
    signin::StaffPicker* m_picker = nullptr;
    QWidget* m_pickerGap = nullptr;
    PinPad* m_pad;
    TextBlock* m_checking;
    signin::TextLink* m_signOut;
};

}  // namespace velora
