// Checking a product list: validateImportRows then planExistingUpdates over
// 2,000 and 20,000 rows against a catalogue of 30,000 products with 50,000
// barcodes, beside a bare loop that only splits each row's barcode cell,
// looks every barcode up and looks the folded name up. The check is one
// pass: its ratio to the bare loop at 20,000 rows should stay within 1.2× of
// the ratio at 2,000, and 20,000 rows should take well under a second.

#include <benchmark/benchmark.h>

#include <QList>
#include <QString>

#include "domain/catalogue/catalogue_import/import_validation.h"
#include "domain/catalogue/catalogue_import/update_plan.h"

namespace {

using namespace velora;

constexpr int kProducts = 30'000;
constexpr int kBarcodes = 50'000;

QString benchProductName(int i) {
    return QStringLiteral("Product %1 %2mg tabs").arg(i).arg(100 + i % 400);
}

QString benchBarcode(int i) {
    return QString::number(6'290'000'000'000LL + i);
}

struct BenchCatalogue {
    ImportBarcodeOwners owners;
    ImportNameIndex names;
    ImportActiveNames active;
    ImportPackRecords packs;

    BenchCatalogue() {
        owners.reserve(kBarcodes);
        names.reserve(kProducts);
        active.reserve(kProducts);
        packs.reserve(kProducts);
        for (int i = 0; i < kProducts; ++i) {
            const QString id = QStringLiteral("p%1").arg(i);
            const ImportOwner owner{i % 50 != 0, benchProductName(i), id};
            const QString folded = foldImportName(owner.name);
            active.insert(folded);
            names.insert(folded, owner);
            packs.insert(
                id,
                {.dosageForm = i % 3 == 0 ? DosageForm::capsule : DosageForm::tablet,
                 .moved = i % 4 == 0,
                 .referenceCostIqd = i % 2 == 0 ? std::optional<std::int64_t>(1000) : std::nullopt,
                 .strength = i % 5 == 0 ? std::optional(QStringLiteral("5 mg")) : std::nullopt,
                 .unitsPerPack = 20,
                 .unitsPerStrip = 10});
        }
        // The first 20,000 products have two barcodes, the others one.
        for (int b = 0; b < kBarcodes; ++b) {
            const int product = b < 40'000 ? b / 2 : b - 20'000;
            owners.insert(benchBarcode(b), ImportOwner{product % 50 != 0, benchProductName(product),
                                                       QStringLiteral("p%1").arg(product)});
        }
    }
};

const BenchCatalogue& benchCatalogue() {
    static const BenchCatalogue catalogue;
    return catalogue;
}

// A list of new products, rows matched by barcode (some bringing a new
// barcode), rows matched by name, and rows with problems, spread evenly.
QList<ImportRow> benchRows(int count) {
    QList<ImportRow> rows;
    rows.reserve(count);
    for (int r = 0; r < count; ++r) {
        ImportRow row;
        row.rowNumber = r + 2;
        const int product = (r * 7) % kProducts;
        switch (r % 5) {
            case 0:
            case 1:  // a new product
                row.tradeName = QStringLiteral("New item %1 250 mg caps").arg(r);
                row.barcodes = QString::number(7'000'000'000'000LL + r);
                row.salePrice = QStringLiteral("1.500");
                row.purchasePrice = QStringLiteral("1,200");
                row.stripsPerBox = QStringLiteral("2");
                row.dosageForm = QStringLiteral("Tablet");
                row.storage = QStringLiteral("room");
                row.expiryAlertDays = QStringLiteral("90");
                row.category = QStringLiteral("مسكنات");
                break;
            case 2:  // by barcode, with a new one
                row.tradeName = benchProductName(product);
                row.barcodes = benchBarcode(product < 20'000 ? product * 2 : product + 20'000) +
                               QStringLiteral(" ") + QString::number(8'000'000'000'000LL + r);
                row.purchasePrice = QStringLiteral("1250");
                row.stripsPerBox = QString::number(2 + r % 3);
                break;
            case 3:  // by name
                row.tradeName = QStringLiteral(" ") + benchProductName(product).toUpper();
                row.dosageForm = QStringLiteral("syrup");
                row.purchasePrice = QStringLiteral("900");
                break;
            default:  // refused: a name the catalogue already has, with a barcode
                row.tradeName = benchProductName(product);
                row.barcodes = QString::number(9'000'000'000'000LL + r);
                row.salePrice = QStringLiteral("20.000.000");
                break;
        }
        rows.append(std::move(row));
    }
    return rows;
}

void BM_ValidateAndPlan(benchmark::State& state) {
    const BenchCatalogue& catalogue = benchCatalogue();
    const QList<ImportRow> rows = benchRows(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto checked =
            validateImportRows(rows, catalogue.owners, catalogue.names, catalogue.active);
        const auto planned = planExistingUpdates(std::move(checked), catalogue.packs);
        benchmark::DoNotOptimize(planned.size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ValidateAndPlan)->Arg(2'000)->Arg(20'000)->Unit(benchmark::kMillisecond);

void BM_BareHashing(benchmark::State& state) {
    const BenchCatalogue& catalogue = benchCatalogue();
    const QList<ImportRow> rows = benchRows(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        qsizetype found = 0;
        for (const ImportRow& row : rows) {
            if (row.barcodes) {
                for (const auto& code : row.barcodes->split(u' ', Qt::SkipEmptyParts))
                    found += catalogue.owners.contains(code);
            }
            found +=
                catalogue.names.contains(row.tradeName.value_or(QString()).trimmed().toLower());
        }
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BareHashing)->Arg(2'000)->Arg(20'000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
