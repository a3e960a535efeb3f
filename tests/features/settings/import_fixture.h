#pragma once

// The ground of the catalogue import suites: a pharmacy with one warehouse,
// two products already in the catalogue ("Alpha" with barcode 111, "Beta"
// without one, so that a row of its name matches it), the person at the till with or without the
// right to write products, the posting gate as the test sets it, and a file chooser that answers
// from the test instead of a dialog.

#include "core/session/permission_providers.h"
#include "core/session/session_providers.h"
#include "data/catalogue/catalogue_providers.h"
#include "domain/staff/permission.h"
#include "features/settings/application/catalogue_import_view.h"
#include "support/screen_fixture.h"

#include <QFile>
#include <QTemporaryDir>

#include <memory>
#include <string>

namespace velora::testing {

class ImportFixture : public ScreenFixture {
protected:
    ImportFixture() : ScreenFixture(QStringLiteral("settings")) {}
    bool makesContainerAtSetUp() override { return false; }
    std::vector<ProviderOverride> overrides() override { return {noCloudIdentity()}; }

    static PostingContext openContext() {
        PostingContext c;
        c.pharmacyId = QStringLiteral("ph");
        c.actorId = QStringLiteral("u1");
        c.terminalId = QStringLiteral("t1");
        c.terminalCode = QStringLiteral("T-01");
        c.warehouseId = QStringLiteral("w1");
        c.shiftId = QStringLiteral("s1");
        c.businessDate = QStringLiteral("2026-03-10");
        return c;
    }

    void seed(bool mayWrite = true) {
        sql(
            {"INSERT INTO pharmacies (id, name, legal_name, cash_rounding, day_start_time, "
             "created_at, updated_at) VALUES ('ph', 'صيدلية النور', 'شركة النور', 250, '00:00', "
             "'2026-01-01', '2026-01-01')",
             "INSERT INTO profiles (id, pharmacy_id, full_name, role, is_active, created_at, "
             "updated_at) VALUES ('u1', 'ph', 'أمل الراوي', 'manager', 1, 'x', 'x')",
             std::string("INSERT INTO role_permissions (id, pharmacy_id, role, permission, "
                         "allowed, updated_at) VALUES ('rp1', 'ph', 'manager', "
                         "'manage_products', ") +
                 (mayWrite ? "1" : "0") + ", 'x')",
             "INSERT INTO warehouses (id, pharmacy_id, name, kind, is_active, created_at, "
             "updated_at) VALUES ('w1', 'ph', 'W', 'main', 1, 'x', 'x')",
             "INSERT INTO products (id, pharmacy_id, name, dosage_form, created_at, updated_at) "
             "VALUES ('p1', 'ph', 'Alpha', 'tablet', 'x', 'x')",
             "INSERT INTO product_barcodes (id, pharmacy_id, product_id, barcode, units_per_scan, "
             "created_at) VALUES ('b1', 'ph', 'p1', '111', 1, 'x')",
             "INSERT INTO products (id, pharmacy_id, name, dosage_form, created_at, updated_at) "
             "VALUES ('p2', 'ph', 'Beta', 'tablet', 'x', 'x')"});
        m_mayWrite = mayWrite;
    }

    // The container; `gate` is what the posting gate gives.
    void start(PostingGate gate = openContext()) {
        m_gate = std::make_shared<PostingGate>(std::move(gate));
        auto held = m_gate;
        PermissionSet rights;
        if (m_mayWrite)
            rights.insert(Permission::manageProducts);
        makeContainer({postingGateProvider.overrideWith([held](Ref&) { return *held; }),
                       grantedPermissionsProvider.overrideWithValue(rights),
                       activeWarehouseIdProvider.overrideWithValue(
                           std::optional<QString>(QStringLiteral("w1")))});
        keep(canProvider(Permission::manageProducts));
        keep(catalogueProvider);
        settleUntil([this] {
            return m_container->read(canProvider(Permission::manageProducts)) == m_mayWrite &&
                   !m_container->read(catalogueProvider).isLoading();
        });
    }

    // A chooser that answers with the test's paths and records what it was asked.
    CatalogueFileChooser chooser() {
        CatalogueFileChooser c;
        c.open = [this](const QString& title, const QStringList& extensions) {
            m_asked << title + QLatin1Char('|') + extensions.join(QLatin1Char(','));
            return m_openPath;
        };
        c.save = [this](const QString& title, const QString& suggested) {
            m_asked << title + QLatin1Char('|') + suggested;
            return m_savePath;
        };
        return c;
    }

    // Writes `bytes` into the temporary folder and picks it next.
    QString pickBytes(const QByteArray& bytes, const QString& name = QStringLiteral("list.csv")) {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();
        m_openPath = path;
        return path;
    }

    // A CSV of the template's first columns: name, barcodes, strength, form,
    // strips, category, sale price.
    static QByteArray csv(const QList<QStringList>& rows) {
        QString text = QStringLiteral(
            "الاسم التجاري,الباركود,التركيز,الشكل الدوائي,أشرطة في العلبة,التصنيف,سعر البيع\r\n");
        for (const QStringList& row : rows)
            text += row.join(QLatin1Char(',')) + QStringLiteral("\r\n");
        return text.toUtf8();
    }

    // A file with a create, a barcode match, a refused row and a warned row.
    static QByteArray mixedFile() {
        return csv({{QStringLiteral("باراسيتامول 500"), QStringLiteral("6291041500213"),
                     QStringLiteral("500 mg"), QStringLiteral("Tablet"), QStringLiteral("2"),
                     QStringLiteral("مسكنات"), QStringLiteral("1500")},
                    {QStringLiteral("Alpha"), QStringLiteral("111 222"), QString(), QString(),
                     QString(), QString(), QString()},
                    {QStringLiteral(" alpha"), QStringLiteral("999"), QString(), QString(),
                     QString(), QString(), QString()},
                    {QStringLiteral("Gamma"), QStringLiteral("333"), QString(),
                     QStringLiteral("xyz"), QString(), QString(), QStringLiteral("1000")}});
    }

    std::int64_t rowsIn(const char* table) {
        return count((std::string("SELECT COUNT(*) FROM ") + table).c_str());
    }

    QTemporaryDir m_dir;
    std::optional<QString> m_openPath;
    std::optional<QString> m_savePath;
    QStringList m_asked;
    bool m_mayWrite = true;
    std::shared_ptr<PostingGate> m_gate;
};

}  // namespace velora::testing
