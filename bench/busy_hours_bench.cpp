// The busy hours page on a change of its picture, over a full grid of 7 × 24
// cells from eight weeks of sales:
//   BM_BusyHoursBareFill  the same 168 rounded rectangles filled on an image
//                         of the page's size (the baseline)
//   BM_BusyHoursPaint     the heat map painted on the same image: shades,
//                         hatching, dots, labels and the outline
//   BM_BusyHoursView      busy_hours_view::of: the peak, the cells, the
//                         detail, the banner and both bar lists
// The figures that matter are the ratios, in one run.
#include "features/reports/presentation/busy_heat_map.h"
#include "kit/theme/colour_roles.h"
#include "kit/theme/rounded_box.h"

#include <benchmark/benchmark.h>
#include <QApplication>
#include <QImage>
#include <QPainter>

namespace {

using namespace velora;

const BusyHours& busyHoursBenchPicture() {
    static const BusyHours hours = [] {
        const QDateTime now(QDate(2026, 3, 10), QTime(23, 30));
        QList<BusySale> sales;
        QList<BusyShift> shifts;
        for (int d = 0; d < 56; ++d) {
            const QDate day = now.date().addDays(-d);
            for (int h = 0; h < 24; ++h) {
                if ((d + h) % 5 == 0)
                    continue;  // some hours stay empty
                for (int k = 0; k < 1 + (h * 7 + d) % 6; ++k)
                    sales.append({QDateTime(day, QTime(h, k * 7)), 1000 + 250 * k});
            }
            shifts.append({QDateTime(day, QTime(0, 0)), QDateTime(day, QTime(23, 59)),
                           QStringLiteral("u%1").arg(d % 3)});
        }
        return BusyHours::build(now, sales, shifts);
    }();
    return hours;
}

void BM_BusyHoursBareFill(benchmark::State& state) {
    QImage image(1300, 320, QImage::Format_ARGB32_Premultiplied);
    const qreal w = (1300.0 - 78) / 24 - 3;
    for (auto _ : state) {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        for (int r = 0; r < 7; ++r) {
            for (int c = 0; c < 24; ++c)
                paintRoundedBox(p, QRectF(81 + c * (w + 3), 24 + r * 39, w, 36), 6,
                                Roles::heat((r * 24 + c) / 168.0));
        }
    }
}
BENCHMARK(BM_BusyHoursBareFill)->Unit(benchmark::kMicrosecond);

void BM_BusyHoursPaint(benchmark::State& state) {
    BusyHeatMap map(nullptr);
    map.setView(busy_hours_view::of(busyHoursBenchPicture(), false, {}));
    map.resize(1300, map.sizeHint().height());
    QImage image(map.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        map.render(&image);
        benchmark::DoNotOptimize(image.bits());
    }
}
BENCHMARK(BM_BusyHoursPaint)->Unit(benchmark::kMicrosecond);

void BM_BusyHoursView(benchmark::State& state) {
    const BusyHours& hours = busyHoursBenchPicture();
    BusyHoursInput input;
    input.metric = BusyMetric::revenue;
    for (auto _ : state) {
        BusyHoursView v = busy_hours_view::of(hours, false, input);
        benchmark::DoNotOptimize(v);
    }
}
BENCHMARK(BM_BusyHoursView)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
