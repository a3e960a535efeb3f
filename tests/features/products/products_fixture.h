/*
 * Seeds the rows of one till, waits until the posting gate yields a posting context, and then lets
 * a test open the product form and work it with key events. SetUp has to succeed before open(),
 * which puts the form in a window and records its route, whether it has finished and what it
 * returned. The lookup helpers find parts by object name in that window. The typing helpers send
 * to whichever widget has the focus, so a test moves the focus first, with fill() or tabTo(), and
 * then types.
 */
#pragma once

// A till where manager m1 is unlocked with the right to manage products and a
// shift is open, so that the product form may write; and the helpers its
// screen tests share.

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include "core/database/synced_transaction.h"
#include "core/providers/provider_container.h"
#include "core/providers/provider_subscription.h"
#include "core/session/app_session_providers.h"
#include "core/session/permission_providers.h"
#include "core/session/session_providers.h"
#include "core/utils/clock.h"
#include "data/catalogue/catalogue_providers.h"
#include "features/products/presentation/show_product_form.h"
#include "kit/editor/editor_buttons.h"
#include "kit/editor/editor_input.h"
#include "kit/editor/editor_shell.h"
#include "kit/overlay/overlay_route.h"
#include "support/rows.h"
#include "support/screen_fixture.h"

#include <optional>
#include <string>
#include <vector>

namespace velora::testing {

class ProductsFixture : public ScreenFixture {
protected:
    ProductsFixture() : ScreenFixture(QStringLiteral("products")) {}

    std::vector<ProviderOverride> overrides() override { return {noCloudIdentity()}; }

    void SetUp() override {
        ScreenFixture::SetUp();
        // The rows hang together by id: device_state names profile m1 and terminal t1, the
        // permission row is for the role m1 has, and the open shift belongs to both. Changing one
        // id means changing it in each row that uses it.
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
             shift({.id = "s1", .terminal_id = "t1", .shift_no = "T1-1", .opened_by = "m1"}),
             "INSERT INTO categories (id, pharmacy_id, name, created_at, updated_at) VALUES "
             "('cat1', 'ph', 'مسكنات', 'x', 'x'), ('cat2', 'ph', ' مستلزمات طبية ', 'x', 'x')"});
        keep(postingGateProvider);
        keep(grantedPermissionsProvider);
        keep(catalogueProvider);
        // The gate is a variant, and only its PostingContext alternative means that the form may
        // write.
        settleUntil([&] {
            return std::holds_alternative<PostingContext>(m_container->read(postingGateProvider));
        });
        // Checks the same condition again, so that a wait that ran out fails here. A fatal failure
        // in SetUp also keeps the test body from running.
        ASSERT_TRUE(std::holds_alternative<PostingContext>(m_container->read(postingGateProvider)));
    }
    // Opens the form in a window of the given size and waits for it.
    void open(ProductFormOptions options = {}, int width = 1280, int height = 800) {
        window(width, height)->setCentralWidget(new QWidget);
        // Cleared before the form is shown, so a second open() in one test cannot report the
        // outcome of the first.
        m_finished = false;
        m_result.reset();
        m_route = showProductForm(m_window->centralWidget(), *m_container, std::move(options),
                                  [this](std::optional<ProductFormResult> result) {
                                      // Recorded apart from the result, because the form can
                                      // finish with an empty result and that must not look like a
                                      // form still open.
                                      m_finished = true;
                                      m_result = std::move(result);
                                  });
        settleUntil(
            [&] { return part<EvShell>("evShell") && part<EvShell>("evShell")->isVisible(); },
            3000);
    }

    // The visible one of several parts of one name.
    template <class W = QWidget>
    W* shown(const char* name) const {
        // Takes the first visible match and gives null when there is none, so callers check the
        // pointer before using it.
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
            // Asked again for each character, since a key may move the focus to another field.
            QWidget* target = QApplication::focusWidget();
            ASSERT_TRUE(target);
            // The character travels as the event's text with no key code, which is what lets
            // Arabic be typed without a matching key.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(target, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(target, &release);
        }
    }
    // Needs a focused widget. Pending events are processed before it returns, so the next line
    // sees the focus the key has moved.
    static void key(Qt::Key k) {
        QTest::keyClick(QApplication::focusWidget(), k);
        QCoreApplication::processEvents();
    }
    // Tab until `target` holds the focus.
    static void tabTo(QWidget* target) {
        ASSERT_TRUE(target);
        // Stops after 60 tabs, so a target that cannot be reached fails the check below instead of
        // looping for ever. A focused child counts too, because a composite control passes the
        // focus to its inner edit.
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
        // With everything selected, the first character typed replaces the old text. An empty text
        // sends no key, so it leaves the old value in place.
        in->edit()->selectAll();
        type(text);
        QCoreApplication::processEvents();
    }
    // Declaring count here hides the base's overloads from the tests on this fixture, which leaves
    // them the form without bound values.
    std::int64_t count(const std::string& query) { return MigratedDbTest::count(query); }

    // Becomes null by itself when the route is deleted, so a test can check whether the form is
    // gone without touching a dead object.
    QPointer<OverlayRoute> m_route;
    bool m_finished = false;
    // Empty both before the form finishes and when it finishes without a result; m_finished tells
    // the two apart.
    std::optional<ProductFormResult> m_result;
};

}  // namespace velora::testing
