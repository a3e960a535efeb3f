#pragma once

// A till where manager m1 is unlocked with the right to manage products and a
// shift is open, so that the product form may write; and the helpers its
// screen tests share.

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMainWindow>
#include <QPointer>
#include <QTest>
#include <QVariantAnimation>

#include <gtest/gtest.h>

#include "core/database/synced_transaction.h"
#include "core/providers/provider_container.h"
#include "core/providers/provider_subscription.h"
#include "core/session/app_session_providers.h"
#include "core/session/permission_providers.h"
#include "core/session/session_providers.h"
#include "core/utils/clock.h"
#include "data/session/repository_providers.h"
#include "features/products/presentation/show_product_form.h"
#include "kit/editor/ev_buttons.h"
#include "kit/editor/ev_input.h"
#include "kit/editor/ev_shell.h"
#include "kit/overlay/overlay_route.h"
#include "support/migrated_db.h"

#include <optional>
#include <string>
#include <vector>

namespace velora::testing {

class ProductsFixture : public MigratedDbTest {
protected:
    void SetUp() override {
        MigratedDbTest::SetUp();
        std::vector<ProviderOverride> overrides{
            databaseProvider.overrideWithValue(m_pool), clockProvider.overrideWithValue(&m_clock),
            cloudIdentityProvider.overrideWithValue(std::shared_ptr<CloudIdentity>())};
        for (ProviderOverride& extra : extraOverrides())
            overrides.push_back(std::move(extra));
        m_container = std::make_unique<ProviderContainer>(std::move(overrides));
        sql(
            {"INSERT INTO pharmacies (id, name, day_start_time, created_at, updated_at) VALUES "
             "('ph', 'P', '00:00', 'x', 'x')",
             "INSERT INTO profiles (id, pharmacy_id, full_name, role, is_active, created_at, "
             "updated_at) VALUES ('m1', 'ph', 'منى', 'manager', 1, 'x', 'x')",
             "INSERT INTO terminals (id, pharmacy_id, code, name, created_at, updated_at) VALUES "
             "('t1', 'ph', 'T1', 'Till', 'x', 'x')",
             "INSERT INTO warehouses (id, pharmacy_id, name, kind, is_active, created_at, "
             "updated_at) VALUES ('w1', 'ph', 'W', 'main', 1, 'x', 'x')",
             "INSERT INTO device_state (id, value) VALUES ('profile_id', 'm1')",
             "INSERT INTO device_state (id, value) VALUES ('terminal_id', 't1')",
             "INSERT INTO role_permissions (id, pharmacy_id, role, permission, allowed, "
             "updated_at) VALUES ('r1', 'ph', 'manager', 'manage_products', 1, 'x')",
             "INSERT INTO shifts (id, pharmacy_id, terminal_id, shift_no, opened_by, opened_at, "
             "business_date, created_at, updated_at) VALUES ('s1', 'ph', 't1', 'T1-1', 'm1', "
             "'2026-03-10T06:00:00.000Z', '2026-03-10', 'x', 'x')",
             "INSERT INTO categories (id, pharmacy_id, name, created_at, updated_at) VALUES "
             "('cat1', 'ph', 'مسكنات', 'x', 'x'), ('cat2', 'ph', ' مستلزمات طبية ', 'x', 'x')"});
        auto none = [](const auto&) {};
        m_keep.push_back(m_container->listen(postingGateProvider, none));
        m_keep.push_back(m_container->listen(grantedPermissionsProvider, none));
        m_keep.push_back(m_container->listen(catalogueProvider, none));
        settleUntil([&] {
            return std::holds_alternative<PostingContext>(m_container->read(postingGateProvider));
        });
        ASSERT_TRUE(std::holds_alternative<PostingContext>(m_container->read(postingGateProvider)));
    }
    // Further overrides of a suite, made once the database is open.
    virtual std::vector<ProviderOverride> extraOverrides() { return {}; }

    void TearDown() override {
        m_window.reset();
        m_keep.clear();
        m_container.reset();
        MigratedDbTest::TearDown();
    }

    void sql(std::vector<std::string> statements) {
        await(db::applyTransaction(pool(), [statements](db::Connection& c) {
            for (const auto& s : statements)
                c.exec(s);
        }));
    }

    template <class Pred>
    static void settleUntil(Pred done, int ms = 15000) {
        QElapsedTimer timer;
        timer.start();
        while (!done() && !timer.hasExpired(ms))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
    }

    // Opens the form in a window of the given size and waits for it.
    void open(ProductFormOptions options = {}, int width = 1280, int height = 800) {
        m_window = std::make_unique<QMainWindow>();
        m_window->resize(width, height);
        m_window->setCentralWidget(new QWidget);
        m_window->show();
        m_window->activateWindow();
        QApplication::setActiveWindow(m_window.get());
        QCoreApplication::processEvents();
        m_finished = false;
        m_result.reset();
        m_route = showProductForm(m_window->centralWidget(), *m_container, std::move(options),
                                  [this](std::optional<ProductFormResult> result) {
                                      m_finished = true;
                                      m_result = std::move(result);
                                  });
        settleUntil(
            [&] { return part<EvShell>("evShell") && part<EvShell>("evShell")->isVisible(); },
            3000);
    }

    template <class W = QWidget>
    W* part(const char* name) const {
        return m_window ? m_window->findChild<W*>(QString::fromLatin1(name)) : nullptr;
    }
    // The visible one of several parts of one name.
    template <class W = QWidget>
    W* shown(const char* name) const {
        for (W* w : m_window->findChildren<W*>(QString::fromLatin1(name))) {
            if (w->isVisible())
                return w;
        }
        return nullptr;
    }
    EvInput* field(const char* name) const { return part<EvInput>(name); }

    // Types `text` key by key into the focused widget, any script.
    static void type(const QString& text) {
        for (const QChar c : text) {
            QWidget* target = QApplication::focusWidget();
            ASSERT_TRUE(target);
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(target, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(target, &release);
        }
    }
    static void key(Qt::Key k) {
        QTest::keyClick(QApplication::focusWidget(), k);
        QCoreApplication::processEvents();
    }
    // Tab until `target` holds the focus.
    static void tabTo(QWidget* target) {
        ASSERT_TRUE(target);
        for (int i = 0;
             i < 60 && !(target->hasFocus() || target->isAncestorOf(QApplication::focusWidget()));
             ++i)
            key(Qt::Key_Tab);
        ASSERT_TRUE(target->hasFocus() || target->isAncestorOf(QApplication::focusWidget()));
    }
    void fill(const char* name, const QString& text) {
        EvInput* in = field(name);
        ASSERT_TRUE(in);
        in->edit()->setFocus();
        in->edit()->selectAll();
        type(text);
        QCoreApplication::processEvents();
    }
    std::int64_t count(const std::string& query) { return MigratedDbTest::count(query); }

    void snapshot(const QString& name) {
        const QString dir = QStringLiteral(VELORA_TEST_BUILD_DIR "/screens/products");
        QDir().mkpath(dir);
        QCoreApplication::processEvents();
        for (auto* a : m_window->findChildren<QVariantAnimation*>()) {
            if (a->state() == QAbstractAnimation::Running && a->loopCount() == 1)
                a->setCurrentTime(a->duration());
        }
        QTest::qWait(50);
        const QImage image = m_window->grab().toImage();
        ASSERT_FALSE(image.isNull());
        EXPECT_TRUE(image.save(dir + QLatin1Char('/') + name));
    }

    TestClock m_clock{QDateTime(QDate(2026, 3, 10), QTime(9, 0))};
    std::unique_ptr<ProviderContainer> m_container;
    std::vector<ProviderSubscription> m_keep;
    std::unique_ptr<QMainWindow> m_window;
    QPointer<OverlayRoute> m_route;
    bool m_finished = false;
    std::optional<ProductFormResult> m_result;
};

}  // namespace velora::testing
