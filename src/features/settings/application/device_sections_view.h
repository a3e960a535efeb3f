#pragma once

#include "core/display/display_preferences.h"
#include "core/providers/provider.h"
#include "core/providers/provider_container.h"
#include "core/providers/state_holder.h"
#include "data/documents/export_result.h"

#include <qcoro/qcorotask.h>

#include <QString>

#include <functional>
#include <optional>

namespace velora {

// This device's sell screen and tender pad, as stored (full and off while
// unknown). Both change at once and for everyone.
struct TillDisplayView {
    SellMode mode = SellMode::full;
    bool tenderPad = false;
    friend bool operator==(const TillDisplayView&, const TillDisplayView&) = default;
};

class TillDisplayViewHolder : public StateHolder<TillDisplayView> {
    Q_OBJECT
public:
    explicit TillDisplayViewHolder(ProviderContainer& container, QObject* parent = nullptr);
    void chooseMode(SellMode mode);
    void setTenderPad(bool show);

private:
    void refresh();
    ProviderContainer& m_container;
};

// The set-up card: a delivery received (true while unknown), late opening
// balances allowed on this device (false while unknown) and the settings right.
struct SetupView {
    bool delivered = true;
    bool unlocked = false;
    bool editable = false;
    friend bool operator==(const SetupView&, const SetupView&) = default;
};

class SetupViewHolder : public StateHolder<SetupView> {
    Q_OBJECT
public:
    explicit SetupViewHolder(ProviderContainer& container, QObject* parent = nullptr);
    // Only after a delivery and with the right; saved at once.
    void setUnlocked(bool allowed);

private:
    void refresh();
    ProviderContainer& m_container;
};

// Where the support log goes and where the log file is; tests replace them.
struct SupportLogSeams {
    std::function<QCoro::Task<ExportResult>(ProviderContainer&, QString text, QString stem)> save;
    std::function<std::optional<QString>()> logPath;
};
extern const Provider<SupportLogSeams> supportLogSeamsProvider;

struct AboutView {
    QString version;
    // None while the terminal has no code.
    std::optional<QString> terminalCode;
    // None when no log file was opened at start-up.
    std::optional<QString> logPath;
    // 100, 110 or 125: the stored scale, else the one the program started with.
    int scale = 100;
    // A support log is being saved.
    bool saving = false;
    friend bool operator==(const AboutView&, const AboutView&) = default;
};

class AboutViewHolder : public StateHolder<AboutView> {
    Q_OBJECT
public:
    explicit AboutViewHolder(ProviderContainer& container, QObject* parent = nullptr);
    void chooseScale(int percent);
    // Composes the support log and saves it; none while one is being saved.
    // A failure on the way clears the mark and passes on.
    // The result is also told through `exported`.
    QCoro::Task<std::optional<ExportResult>> saveSupportLog();
    // The button's press: saveSupportLog without waiting.
    void startSupportLog();

signals:
    void exported(const velora::ExportResult& result);

private:
    void refresh();
    ProviderContainer& m_container;
    bool m_saving = false;
};

namespace device_sections {

inline constexpr int kScales[] = {100, 110, 125};

// "تخطيط الهاتف", "تخطيط مضغوط" or "تخطيط كامل" for a layout `width` wide.
QString formName(qreal width);
// The scale row's two-line hint for a layout `width` logical points wide.
QString scaleHint(qreal width);
// The users destination, wherever the button is.
void openUsers(ProviderContainer& container);

}  // namespace device_sections

}  // namespace velora
