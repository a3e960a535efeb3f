/*
 * Gives the printing suites a window, a provider container whose scanner seam is a test-driven
 * fake, and helpers that put a printer configuration in place. The fake scanner is created with
 * the fixture and handed to the container through the overrides, so a probe reported by a test
 * reaches the listeners that the code under test registered. Saving a configuration runs in a
 * fixed order: sign in a person who may change settings, save, then wait until the configuration
 * provider reports the saved value. The floating messenger borrows the fixture's clock between
 * set-up and tear-down, so the clock must be withdrawn before the fixture goes away.
 */
#pragma once

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QVariantAnimation>

#include <gtest/gtest.h>

#include "support/wait.h"

#include "core/providers/async_helpers.h"
#include "core/providers/provider_container.h"
#include "core/session/session_providers.h"
#include "core/utils/clock.h"
#include "features/printing/application/printer_providers.h"
#include "features/printing/application/printing.h"
#include "features/printing/application/scanner_test_seam.h"
#include "kit/overlay/floating_message.h"
#include "kit/overlay/overlay_host.h"
#include "support/screen_fixture.h"

namespace velora::testing {

// A scanner that the test drives: records capture switches and reports the
// probes it is given.
class FakeScanner : public ScannerTestSeam {
public:
    // Switches are kept in call order and repeats are not merged, so a test can check the sequence
    // as well as the last value.
    std::vector<bool> captures;
    std::optional<ScanProbeView> probe;
    std::vector<
        std::pair<QPointer<QObject>, std::function<void(const std::optional<ScanProbeView>&)>>>
        listeners;

    void setCapture(bool on) override { captures.push_back(on); }
    std::optional<ScanProbeView> lastProbe() const override { return probe; }
    void onProbe(QObject* owner,
                 std::function<void(const std::optional<ScanProbeView>&)> callback) override {
        listeners.emplace_back(owner, std::move(callback));
    }
    // The probe is stored before the callbacks run, so a listener that calls lastProbe() from its
    // callback gets the same probe it was handed.
    void report(const ScanProbeView& next) {
        probe = next;
        for (auto& [owner, callback] : listeners) {
            // The QPointer turns null when its owner is destroyed, so a callback that captured a
            // deleted widget is skipped. Its entry stays in the list.
            if (owner) {
                callback(probe);
            }
        }
    }
};

// A migrated database, a container on it with a test clock, and a window.
class PrintingFixture : public ScreenFixture {
protected:
    PrintingFixture()
        : ScreenFixture(QStringLiteral("printing"), QDateTime(QDate(2026, 12, 15), QTime(9, 5))) {}

    // This list does not include the base class's overrides, so whatever the container needs
    // replaced has to be named here. The cast gives the override the interface pointer type, while
    // m_scanner keeps the concrete type for the test to drive.
    std::vector<ProviderOverride> overrides() override {
        return {noCloudIdentity(), scannerTestSeamProvider.overrideWithValue(
                                       std::static_pointer_cast<ScannerTestSeam>(m_scanner))};
    }
    void SetUp() override {
        // The base set-up runs first, and the messenger then receives a plain pointer to a fixture
        // member.
        ScreenFixture::SetUp();
        FloatingMessenger::setClock(&m_clock);
    }
    void TearDown() override {
        // The window goes first, while the messenger still has its clock. The pointer is then
        // cleared, before the base tear-down and the end of the fixture can leave it dangling.
        m_window.reset();
        FloatingMessenger::setClock(nullptr);
        ScreenFixture::TearDown();
    }

    // The printing screens' window is smaller than the default.
    QMainWindow* window(int width = 900, int height = 700) {
        return ScreenFixture::window(width, height);
    }

    Printing& printing() { return m_container->read(printingProvider); }

    // The live configuration once it has been read.
    PrinterConfig config() {
        // The subscription lives until the function returns, so the provider stays listened to
        // during the wait. If no value has arrived by the end of the wait, the default
        // configuration is returned.
        auto sub = m_container->listen(printerConfigProvider, [](const auto&) {});
        settleUntil([&] { return m_container->read(printerConfigProvider).hasValue(); });
        return m_container->read(printerConfigProvider).valueOr(PrinterConfig{});
    }
    // Signs in, on the current container, an owner who may change the
    // settings: the printer settings are saved as the signed-in person. The
    // pharmacy row is the suite's own when it seeded one.
    void signInSettingsKeeper() {
        // The profile and permission rows are plain inserts with fixed ids, so a second run in the
        // same test would collide with the first. The flag makes repeated saves in one test
        // possible.
        if (m_keeperSignedIn)
            return;
        m_keeperSignedIn = true;
        // The pharmacy comes first because the later rows refer to it. The last statement
        // overwrites an already stored profile id, so the keeper replaces whoever was signed in
        // before.
        sql(
            {"INSERT OR IGNORE INTO pharmacies (id, name, created_at, updated_at) "
             "VALUES ('ph', 'P', 'x', 'x')",
             "INSERT INTO profiles (id, pharmacy_id, full_name, role, is_active, "
             "created_at, updated_at) VALUES ('keeper', 'ph', 'ليلى حسن', 'owner', 1, 'x', 'x')",
             "INSERT INTO role_permissions (id, pharmacy_id, role, permission, "
             "allowed, updated_at) VALUES ('rp-settings', 'ph', 'owner', 'manage_settings', 1, "
             "'x')",
             "INSERT INTO device_state (id, value) VALUES ('profile_id', 'keeper') "
             "ON CONFLICT (id) DO UPDATE SET value = excluded.value"});
        // Keeps the profile provider in use and waits until it reports the keeper, so that a
        // following save runs as that person.
        keep(currentProfileProvider);
        settleUntil([&] {
            const auto profile = currentOrNone(m_container->read(currentProfileProvider));
            return profile && profile->id == QStringLiteral("keeper");
        });
    }
    // The finished save is not enough: the wait lasts until the provider's value equals the given
    // configuration, so the next print reads the new printer and not the earlier one.
    void saveAndWait(const PrinterConfig& c) {
        signInSettingsKeeper();
        await(printing().save(c));
        auto sub = m_container->listen(printerConfigProvider, [](const auto&) {});
        settleUntil([&] {
            const auto value = m_container->read(printerConfigProvider);
            const auto* v = value.valueOrNull();
            return v && *v == c;
        });
    }

    bool m_keeperSignedIn = false;
    std::shared_ptr<FakeScanner> m_scanner = std::make_shared<FakeScanner>();
};

}  // namespace velora::testing
