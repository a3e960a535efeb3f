// Posted documents printed through the stored printer settings: the bytes
// that arrive are read back and compared with what the documents code draws.

#include <QDir>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <cstring>

#include "core/database/synced_transaction.h"
#include "data/documents/receipt_doc.h"
#include "data/documents/receipt_print_repository.h"
#include "data/documents/voucher_doc.h"
#include "data/documents/z_report_doc.h"
#include "data/printing/doc_rasteriser.h"
#include "data/printing/esc_pos_decoder.h"
#include "data/printing/file_printer_transport.h"
#include "printing_fixture.h"
#include "support/loopback_printer.h"
#include "support/test_dirs.h"

namespace velora {
namespace {

using velora::testing::await;

// Seeds a small pharmacy, prints its documents through the printing service and records the states
// the service passes through. The printed bytes are decoded back into images and compared with
// images drawn directly from the same data, so a fault anywhere between document and printer shows
// up as a difference.
class PrintingDocumentsTest : public testing::PrintingFixture {
protected:
    void SetUp() override {
        PrintingFixture::SetUp();
        await(db::applyTransaction(pool(), [](db::Connection& c) {
            c.exec(
                "INSERT INTO pharmacies (id, name, address, created_at, updated_at) "
                "VALUES ('ph', 'صيدلية النور', 'بغداد — الكرادة', 'x', 'x')");
            c.exec(
                "INSERT INTO profiles (id, pharmacy_id, full_name, created_at, updated_at) "
                "VALUES ('u1', 'ph', 'سارة الكاتب', 'x', 'x')");
            c.exec(
                "INSERT INTO terminals (id, pharmacy_id, code, name, created_at, updated_at) "
                "VALUES ('t1', 'ph', 'T1', 'Counter', 'x', 'x')");
            c.exec(
                "INSERT INTO customers (id, pharmacy_id, name, created_at, updated_at) "
                "VALUES ('c1', 'ph', 'أحمد علي', 'x', 'x')");
            // i1 is posted and is the sale that gets printed; d1 is a draft, there to be refused.
            // The total of 18500 is the sum of the two item lines below, 12000 + 6500, and 20000
            // was paid.
            c.exec(
                "INSERT INTO invoices (id, pharmacy_id, doc_type, doc_no, status, warehouse_id, "
                "shift_id, terminal_id, subtotal_iqd, total_iqd, paid_iqd, occurred_at, "
                "business_date, created_at, created_by, updated_at, device_created_at) VALUES "
                "('i1', 'ph', 'sale', 'INV-T1-000123', 'posted', 'w', 's', 't1', 18500, 18500, "
                "20000, '2026-12-15T06:05:00.000Z', '2026-12-15', 'x', 'u1', 'x', 'x'), "
                "('d1', 'ph', 'sale', 'INV-T1-000124', 'draft', 'w', 's', 't1', 0, 0, 0, "
                "'2026-12-15T06:05:00.000Z', '2026-12-15', 'x', 'u1', 'x', 'x')");
            // The first line is sold by the box: 20 base units at 10 to a box make 2 boxes, and 2
            // x 6000 = 12000. The second has neither unit factor nor unit name, so it covers an
            // item sold in base units, 1 x 6500.
            c.exec(
                "INSERT INTO invoice_items (id, pharmacy_id, invoice_id, line_no, product_id, "
                "batch_id, batch_number_snapshot, expiry_date_snapshot, product_name_snapshot, "
                "qty_base_units, unit_price_iqd, unit_cost_iqd, discount_iqd, line_total_iqd, "
                "created_at, unit_factor, unit_name_snapshot) VALUES "
                "('i1-1', 'ph', 'i1', 1, 'p1', 'b1', 'A17', '2027-03-31', 'باراسيتامول 500 ملغ', "
                "20, 6000, 0, 0, 12000, 'x', 10, 'علبة'), "
                "('i1-2', 'ph', 'i1', 2, 'p2', 'b2', 'K-22', '2027-01-31', 'Zaromax 250mg Caps', "
                "1, 6500, 0, 0, 6500, 'x', NULL, NULL)");
            // The memo holds the voucher number, which a later test expects as the label of the
            // finished print.
            c.exec(
                "INSERT INTO cash_ledger (id, pharmacy_id, shift_id, terminal_id, entry_type, "
                "amount_iqd, party_kind, party_id, occurred_at, business_date, created_at, "
                "created_by, memo) VALUES ('v1', 'ph', 's', 't1', 'customer_payment_in', 50000, "
                "'customer', 'c1', '2026-12-15T07:00:00.000Z', '2026-12-15', 'x', 'u1', "
                "'RV-T1-000007')");
            // l2 points to the cash entry v1, tying the payment to its voucher. The customer owed
            // 70000 the day before and pays 50000, which leaves 20000.
            c.exec(
                "INSERT INTO party_ledger (id, pharmacy_id, party_kind, party_id, amount_iqd, "
                "cash_entry_id, occurred_at, business_date, created_at) VALUES "
                "('l1', 'ph', 'customer', 'c1', 70000, NULL, '2026-12-14T07:00:00.000Z', "
                "'2026-12-14', 'x'), ('l2', 'ph', 'customer', 'c1', -50000, 'v1', "
                "'2026-12-15T07:00:00.000Z', '2026-12-15', 'x')");
        }));
        // The signal brings no state with it, so the handler reads the current one. Using the
        // service as context drops the connection when the service is destroyed.
        QObject::connect(&printing(), &StateHolderBase::changed, &printing(),
                         [this] { m_seen.push_back(printing().state()); });
    }

    ReceiptPrintRepository repository() const { return ReceiptPrintRepository(m_pool, m_clock); }

    static QImage imageOf(const Raster& r) {
        QImage image(r.width(), r.height(), QImage::Format_Mono);
        image.setColor(0, qRgb(255, 255, 255));
        image.setColor(1, qRgb(0, 0, 0));
        for (int y = 0; y < r.height(); ++y) {
            // Copied row by row because QImage pads each scan line to a multiple of 4 bytes, while
            // the raster's rows follow each other at bytesPerRow. A raster 8 dots wide would use 1
            // byte a row against 4 in the image, so one single copy would skew it.
            std::memcpy(image.scanLine(y), r.data() + y * r.bytesPerRow(), r.bytesPerRow());
        }
        return image;
    }
    static void keep(const Raster& r, const QString& name) {
        const QString dir = velora::testing::testBuildDir() + QStringLiteral("/screens/printing");
        // QImage::save does not create folders, so the path has to exist first.
        QDir().mkpath(dir);
        EXPECT_TRUE(imageOf(r).save(dir + QLatin1Char('/') + name));
    }

    std::vector<PrintState> m_seen;
};

TEST_F(PrintingDocumentsTest, APostedReceiptGoesToTheStoredFileTarget) {
    struct Case {
        bool isReprint;
        bool openDrawer;
        bool kickDrawerOnCash;
        bool pulsed;
    };
    // The drawer is pulsed when the print asks for it and the stored setting allows it. The first
    // case has both, the second lacks the request, and the third has the setting off.
    const Case cases[] = {
        {false, true, true, true},
        {true, false, true, false},
        {false, true, false, false},
    };
    PrinterConfig config;
    config.kind = PrinterKind::file;
    config.target = QStringLiteral("receipt.bin");
    config.copies = 2;
    const QString path = QDir(FilePrinterTransport::folder()).filePath(config.target);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.isReprint << c.openDrawer << c.kickDrawerOnCash);
        config.kickDrawerOnCash = c.kickDrawerOnCash;
        saveAndWait(config);
        // Without this, a job that wrote nothing could pass on the bytes left by the case before
        // it.
        QFile::remove(path);
        m_seen.clear();

        ReceiptPrintOptions options;
        options.isReprint = c.isReprint;
        options.openDrawer = c.openDrawer;
        auto task = printing().receipt(QStringLiteral("i1"), options);
        const PrintResult r = await(std::move(task));
        ASSERT_TRUE(r.ok) << r.error.value_or(QString()).toStdString();
        // Exactly two changes are allowed, sending and then done; a repeated or extra state fails
        // here before the entries are read.
        ASSERT_EQ(m_seen.size(), 2u);
        EXPECT_EQ(m_seen[0], PrintState{PrintSending{}});
        EXPECT_EQ(m_seen[1], (PrintState{PrintDone{QStringLiteral("INV-T1-000123"), r}}));

        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        EXPECT_EQ(bytes.size(), r.bytes);
        const auto job = testing::EscPosDecoder::decode(bytes);
        EXPECT_EQ(job.kick, c.pulsed);
        // Both copies travel in one job, and the decoder reports a single drawer pulse for the
        // whole job.
        ASSERT_EQ(job.copies.size(), 2u);

        auto loading = repository().load(QStringLiteral("i1"), c.isReprint);
        const auto data = await(std::move(loading));
        ASSERT_TRUE(data);
        const Raster expected = DocRasteriser().renderNow(ReceiptDoc::build(*data), config.paper);
        // dotRows is the height of one copy, not the sum of the two.
        EXPECT_EQ(r.dotRows, expected.height());
        for (const auto& copy : job.copies) {
            EXPECT_TRUE(copy.raster.sameImage(expected));
        }
        // The first and third cases share a file name, so the picture kept is the one from the
        // later case.
        keep(job.copies[0].raster, c.isReprint ? QStringLiteral("printed-receipt-copy.png")
                                               : QStringLiteral("printed-receipt.png"));
    }
    QFile::remove(path);
}

TEST_F(PrintingDocumentsTest, VouchersAndZReportsNeverPulseTheDrawer) {
    testing::LoopbackPrinter printer;
    PrinterConfig config;
    config.kind = PrinterKind::network;
    config.target = QStringLiteral("127.0.0.1");
    config.port = printer.port();
    config.paper = PaperProfile::mm58();
    saveAndWait(config);

    auto loading = repository().loadVoucher(QStringLiteral("v1"));
    const auto voucher = await(std::move(loading));
    ASSERT_TRUE(voucher);
    ZReport z;
    // A Z report is printed from the values handed over, so no database row is needed. The counted
    // cash is 5000 below the expected 1300000.
    z.pharmacyName = QStringLiteral("صيدلية النور");
    z.businessDate = QStringLiteral("2026-12-14");
    z.closedAt = QDateTime(QDate(2026, 12, 14), QTime(23, 10));
    z.closedByName = QStringLiteral("سارة الكاتب");
    z.terminalCode = QStringLiteral("T1");
    z.invoiceCount = 41;
    z.grossSalesIqd = 1250000;
    z.cashSalesIqd = 1250000;
    z.expectedCashIqd = 1300000;
    z.countedCashIqd = 1295000;
    z.drawerCounted = true;

    struct Case {
        const char* name;
        QString label;
        PrintDoc doc;
        // Kept as a callable because a QCoro task starts running as soon as it is created; tasks
        // stored in the table would both start before the loop clears the recorded states.
        std::function<QCoro::Task<PrintResult>()> print;
    };
    const Case cases[] = {
        {"voucher", QStringLiteral("RV-T1-000007"), VoucherDoc::build(*voucher),
         [this] { return printing().voucher(QStringLiteral("v1")); }},
        {"z", QStringLiteral("تقرير Z"), ZReportDoc::build(z),
         [this, z] { return printing().zReport(z); }},
    };
    int jobs = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_seen.clear();
        auto task = c.print();
        const PrintResult r = await(std::move(task));
        ASSERT_TRUE(r.ok) << r.error.value_or(QString()).toStdString();
        EXPECT_EQ(printing().state(), (PrintState{PrintDone{c.label, r}}));
        // The printer counts jobs over the whole test, so the second case waits for 2 jobs and
        // then reads index 1.
        ASSERT_TRUE(printer.waitForJobs(++jobs));
        const auto job = testing::EscPosDecoder::decode(printer.jobs().at(jobs - 1));
        EXPECT_FALSE(job.kick);
        ASSERT_EQ(job.copies.size(), 1u);
        EXPECT_TRUE(job.copies[0].raster.sameImage(DocRasteriser().renderNow(c.doc, config.paper)));
        keep(job.copies[0].raster, QStringLiteral("printed-%1-58mm.png").arg(c.name));
    }
}

TEST_F(PrintingDocumentsTest, WhatIsNotPostedFailsWithoutReachingThePrinter) {
    testing::LoopbackPrinter printer;
    PrinterConfig config;
    config.kind = PrinterKind::network;
    config.target = QStringLiteral("127.0.0.1");
    config.port = printer.port();
    // A working network printer is stored so that the failures below come from the documents and
    // not from a missing printer.
    saveAndWait(config);
    struct Case {
        bool receipt;
        const char* id;
        QString label;
        QString error;
    };
    // Covers a draft, an unknown id, and an invoice id used as a voucher id. No document was
    // loaded, so the label is a general word and not a document number.
    const Case cases[] = {
        {true, "d1", QStringLiteral("فاتورة"), QStringLiteral("الفاتورة غير مُرحَّلة")},
        {true, "missing", QStringLiteral("فاتورة"), QStringLiteral("الفاتورة غير مُرحَّلة")},
        {false, "i1", QStringLiteral("وصل"), QStringLiteral("الوصل غير موجود")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        m_seen.clear();
        auto task = c.receipt ? printing().receipt(QString::fromLatin1(c.id))
                              : printing().voucher(QString::fromLatin1(c.id));
        const PrintResult r = await(std::move(task));
        EXPECT_EQ(r, PrintResult::failure(c.error));
        EXPECT_EQ(printing().state(), (PrintState{PrintDone{c.label, r}}));
        // The refusal must come before sending is announced; the final state alone would not
        // reveal a brief sending state.
        for (const PrintState& seen : m_seen) {
            EXPECT_FALSE(std::holds_alternative<PrintSending>(seen));
        }
    }
    // Asked once after all the cases, so one check covers the three of them: no job may arrive
    // within the 200 ms allowed.
    EXPECT_FALSE(printer.waitForJobs(1, 200));
}

}  // namespace
}  // namespace velora
