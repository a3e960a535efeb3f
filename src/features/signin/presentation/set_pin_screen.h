#pragma once

#include <QWidget>

#include <memory>

namespace velora {

class AuthScaffold;
class PinPad;
class ProviderContainer;
class SetPinFlow;
class TextBlock;

// Choosing the PIN of a person: a first entry, then the same four digits to
// confirm. It acts only through the session actions; once the PIN is set the
// session moves on and its host replaces the screen.
class SetPinScreen : public QWidget {
    Q_OBJECT
public:
    SetPinScreen(ProviderContainer& container, QString profileId, QString fullName,
                 QWidget* parent = nullptr);
    ~SetPinScreen() override;

    SetPinFlow& flow() { return *m_flow; }
    PinPad* pad() const { return m_pad; }
    AuthScaffold* scaffold() const { return m_scaffold; }

private:
    void render();

    QString m_fullName;
    std::unique_ptr<SetPinFlow> m_flow;
    AuthScaffold* m_scaffold;
    QWidget* m_note;
    QWidget* m_noteGap;
    PinPad* m_pad;
    TextBlock* m_saving;
};

}  // namespace velora
