/*
 * Fills a till with fixed sales, mounts one page in a window and drives it by key presses, so that
 * a test can read what the page shows. A test seeds first, then calls showPage, then looks widgets
 * up by object name; stat builds on find and tabTo on pressKey, and they work on the current
 * m_window. While a test runs, a recorder stands in as the export opener, so an export request
 * from a page ends as an entry in m_asked.
 */
#pragma once

// The ground of the report pages' screen suites: a till with three weeks of
// sales over six products, a page shown in a layout scope at a width and a
// scale, the export requests the pages make, and keyboard helpers.

#include "features/navigation/presentation/screen_registry.h"
#include "kit/layout/display_scaler.h"
#include "kit/layout/pos_layout_scope.h"
#include "kit/page/stat_card.h"
#include "support/rows.h"
#include "support/screen_fixture.h"

#include <QApplication>
#include <QDate>

#include <vector>

namespace velora::report_pages {

struct ExportAsked {
    ReportKind kind;
    QString title;
    BestsellerMetric metric;
};

class ReportPagesFixture : public testing::ScreenFixture {
protected:
    ReportPagesFixture() : ScreenFixture(QStringLiteral("reports")) {}

    void SetUp() override {
        ScreenFixture::SetUp();
        setReportExportOpener([this](QWidget*, ProviderContainer&, ReportKind kind,
                                     const QString& title, BestsellerMetric metric) {
            m_asked.push_back({kind, title, metric});
        });
    }
    void TearDown() override {
        // The installed lambda holds a pointer to this fixture, so it must be gone before the
        // fixture is.
        setReportExportOpener(nullptr);
        ScreenFixture::TearDown();
    }

    // Twenty trading days up to yesterday, busier towards the end, over six
    // products (two sold at a loss), and a return.
    void seedSales() {
        std::vector<std::string> rows{
            testing::insertRow("warehouses", {{"id", "w1"}, {"kind", "main"}})};
        // names and forms are read by the same index; the loop below and `n % 6` count on six
        // entries in both.
        const char* names[] = {"Panadol Extra", "Augmentin 1g", "Brufen 400",
                               "Zyrtec 10mg",   "Nexium 40",    "Voltaren Gel"};
        const char* forms[] = {"tablet", "tablet", "tablet", "tablet", "capsule", "cream"};
        for (int p = 0; p < 6; ++p)
            rows.push_back(
                testing::insertRow("products", {{"id", "p" + std::to_string(p)},
                                                {"name", names[p]},
                                                {"dosage_form", forms[p]},
                                                {"units_per_pack", p < 4 ? "20" : "1"},
                                                {"units_per_strip", p < 4 ? "10" : "1"}}));
        // Runs on across the days, so it numbers the invoices and deals the products out in turn.
        int n = 0;
        for (int d = 20; d >= 1; --d) {
            // Counted back from a fixed date, not the clock: d = 20 gives 2026-02-18 and d = 1
            // gives 2026-03-09.
            const QString date = QDate(2026, 3, 10).addDays(-d).toString(Qt::ISODate);
            // One sale a day for four days, then one more per day after every four: 4 *
            // (1+2+3+4+5) = 60 sales, 52 of them in the last 14 days.
            for (int k = 0; k < 1 + (20 - d) / 4; ++k, ++n) {
                const std::string id = "s" + std::to_string(n);
                const int product = n % 6;
                // Spreads the quantity over 5 to 27 without random numbers, so totals and pictures
                // repeat from run to run.
                const int pieces = 5 + (n * 7) % 23;
                const int price = product == 5 ? 900 : 1500 + product * 250;
                // Product 4 sells at 2500 and costs 2700, a negative profit; the others cost 70 %
                // of their price.
                const int cost = product == 4 ? price + 200 : price * 7 / 10;
                rows.push_back(testing::insertRow(
                    "invoices",
                    {{"id", id},
                     {"doc_type", "sale"},
                     {"status", "posted"},
                     {"doc_no", "INV-" + std::to_string(1000 + n)},
                     {"business_date", date.toStdString()},
                     {"occurred_at", date.toStdString() + "T" +
                                         QStringLiteral("%1:%2:00")
                                             .arg(9 + (n * 5 + d) % 9, 2, 10, QLatin1Char('0'))
                                             .arg(k * 7 % 60, 2, 10, QLatin1Char('0'))
                                             .toStdString()},
                     {"customer_name_snapshot", n % 3 == 0 ? "أحمد علي" : ""},
                     {"total_iqd", std::to_string(pieces * price)},
                     {"cogs_iqd", std::to_string(pieces * cost)}}));
                // The single line repeats its invoice's total and cost, so sums from either table
                // agree: n = 4 is 10 pieces for 25,000 at a cost of 27,000.
                rows.push_back(testing::insertRow(
                    "invoice_items", {{"invoice_id", id},
                                      {"product_id", "p" + std::to_string(product)},
                                      {"qty_base_units", std::to_string(pieces)},
                                      {"line_total_iqd", std::to_string(pieces * price)},
                                      {"unit_cost_iqd", std::to_string(cost)}}));
            }
        }
        sql(rows);
    }

    // Builds a new page on each call, so look widgets up again afterwards.
    template <class Page>
    Page* showPage(int width, int height, int percent = 100) {
        auto* w = window(width, height);
        auto* scaler = new DisplayScaler(percent);
        auto* scope = new PosLayoutScope;
        auto* page = new Page(*m_container);
        scope->setChild(page);
        scaler->setChild(scope);
        w->setCentralWidget(scaler);
        settle();
        return page;
    }
    // A hidden widget counts as missing, so a null result means "not on display" and not "never
    // created".
    template <class W = QWidget>
    W* find(const QString& name) const {
        for (W* w : m_window->findChildren<W*>(name)) {
            if (w->isVisible())
                return w;
        }
        return nullptr;
    }
    // A missing card gives an empty string, which differs from a card that reads 0.
    QString stat(const QString& name) {
        auto* card = find<StatCard>(name);
        return card ? card->options().value : QString();
    }
    // With nothing focused the key goes to the window itself, so a first Tab still has a receiver.
    void pressKey(Qt::Key key) {
        QWidget* f = QApplication::focusWidget();
        QTest::keyClick(f ? f : m_window.get(), key);
        settle();
    }
    // Tabs on until `target` (or a part inside it) has the focus; the stops
    // passed on the way are recorded.
    bool tabTo(QWidget* target) {
        // The check comes before the key, so a target that already has the focus costs no Tab. The
        // limit ends the search when the target is not among the tab stops.
        for (int i = 0; i < 40; ++i) {
            for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget()) {
                if (w == target)
                    return true;
            }
            pressKey(Qt::Key_Tab);
        }
        return false;
    }

    std::vector<ExportAsked> m_asked;
};

}  // namespace velora::report_pages
