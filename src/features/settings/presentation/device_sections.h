#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

namespace velora {

class AboutViewHolder;
class Button;
class LayoutWatch;
class ProviderContainer;
class SettingSwitch;
class SetupViewHolder;
class TextBlock;
class TillDisplayViewHolder;
struct AboutView;
struct SetupView;
struct TillDisplayView;
template <class T>
class ModalSegmented;
enum class SellMode;

// The sections of the settings page that keep this device's choices, open
// other screens and give the facts for support. Each reads what it needs
// from the container.

// This device's sell screen and tender pad, under the selling section.
class TillDisplayCard : public QWidget {
    Q_OBJECT
public:
    explicit TillDisplayCard(ProviderContainer& container, QWidget* parent = nullptr);

private:
    void show(const TillDisplayView& v);
    TillDisplayViewHolder* m_view;
    ModalSegmented<SellMode>* m_mode;
    SettingSwitch* m_pad;
};

// The door to the catalogue import page, opened over the whole window.
class CatalogueSection : public QWidget {
    Q_OBJECT
public:
    explicit CatalogueSection(ProviderContainer& container, QWidget* parent = nullptr);
    // The import page while it is open.
    QWidget* importPage() const { return m_import; }

private:
    void openImport();
    ProviderContainer& m_container;
    QPointer<QWidget> m_import;
};

// This device's printer and scanner: `hardware` is the printing area's card.
class DevicesSection : public QWidget {
    Q_OBJECT
public:
    DevicesSection(QWidget* hardware, QWidget* parent = nullptr);
};

class UsersSection : public QWidget {
    Q_OBJECT
public:
    explicit UsersSection(ProviderContainer& container, QWidget* parent = nullptr);
};

class SetupSection : public QWidget {
    Q_OBJECT
public:
    explicit SetupSection(ProviderContainer& container, QWidget* parent = nullptr);

private:
    void show(const SetupView& v);
    SetupViewHolder* m_view;
    QWidget* m_body = nullptr;
};

class AboutSection : public QWidget {
    Q_OBJECT
public:
    explicit AboutSection(ProviderContainer& container, QWidget* parent = nullptr);

private:
    void show(const AboutView& v);
    void saveLog();
    AboutViewHolder* m_view;
    ModalSegmented<int>* m_scale;
    TextBlock* m_scaleHint = nullptr;
    QWidget* m_code;
    // The code shown, once shown (none: the terminal has no code).
    std::optional<std::optional<QString>> m_codeShown;
    Button* m_saveLog;
    LayoutWatch* m_watch;
};

}  // namespace velora
