// The opening-stock banner without widgets: the progress panel and its last
// save, the finish button, and the question finishing asks.

#include "features/purchasing/application/opening_banner_view.h"
#include "domain/common/bidi_text.h"
#include "domain/common/iqd.h"

#include "support/print_to.h"

#include <gtest/gtest.h>

namespace velora {
namespace {

// A fixed local time, so that today, yesterday and older are decided against it and not against
// the clock of the machine running the test.
const QDateTime kBannerNow(QDate(2025, 3, 9), QTime(14, 0));

// Each product counts for 20 pieces and 15,000 dinars, so expected totals follow from the product
// count: 3 products give 60 pieces and 45,000. Without a time there is no last save to show.
OpeningProgress bannerProgress(std::int64_t products, std::optional<QDateTime> at = std::nullopt) {
    return OpeningProgress{products, products * 20, products * 15000, at};
}

TEST(OpeningBannerView, ShowsWhatWasSavedAndWhenFinishingIsOffered) {
    struct Case {
        const char* name;
        std::optional<OpeningProgress> progress;
        std::optional<bool> inProgress;
        bool panel;
        bool finish;
        std::optional<QString> lastSave;
    };
    // The cases pass these times in UTC while the expected texts hold the local hour, so the view
    // has to convert back before it picks the day and prints the time.
    const QDateTime morning(QDate(2025, 3, 9), QTime(9, 5));
    const QDateTime yesterday(QDate(2025, 3, 8), QTime(22, 40));
    const QDateTime older(QDate(2025, 3, 7), QTime(9, 5));
    // The panel follows the saved products and the finish button follows inProgress, each without
    // the other: a started entry with nothing saved can be finished without a panel, and saved
    // products show the panel even when the entry is not in progress. Unknown values, as while
    // loading, show neither.
    const Case cases[] = {
        {"loading", std::nullopt, std::nullopt, false, false, std::nullopt},
        {"nothing saved, started", bannerProgress(0), true, false, true, std::nullopt},
        {"saved, no time", bannerProgress(3), false, true, false, std::nullopt},
        {"today", bannerProgress(3, morning.toUTC()), true, true, true,
         QStringLiteral("آخر حفظ: اليوم ") + isolate(QStringLiteral("09:05"))},
        {"yesterday", bannerProgress(3, yesterday.toUTC()), true, true, true,
         QStringLiteral("آخر حفظ: أمس ") + isolate(QStringLiteral("22:40"))},
        {"older", bannerProgress(3, older.toUTC()), true, true, true,
         QStringLiteral("آخر حفظ: ") + isolate(QStringLiteral("2025-03-07"))},
    };
    for (const Case& c : cases) {
        // Adds the case name to a failure, since the checks below are shared by the whole table.
        SCOPED_TRACE(c.name);
        const auto v = opening_banner_view::of(c.progress, c.inProgress, 0, kBannerNow);
        EXPECT_EQ(v.panelShown, c.panel);
        EXPECT_EQ(v.finishShown, c.finish);
        EXPECT_EQ(v.lastSave, c.lastSave);
    }
    // 1,200 products × 20 = 24,000 pieces, and 1,200 × 15,000 = 18,000,000 dinars.
    EXPECT_EQ(opening_banner_view::of(bannerProgress(1200), true, 0, kBannerNow).progressText,
              Iqd::format(1200) + QStringLiteral(" مادة · ") + Iqd::format(24000) +
                  QStringLiteral(" قطعة · ") + Iqd::withSymbol(18000000));
}

TEST(OpeningBannerView, FinishingWarnsWhileLinesWaitToBeSaved) {
    struct Case {
        int lines;
        std::int64_t products;
        bool warnOnly;
        QString message;
    };
    // Unsaved lines win over saved progress: 1 line with 3 products saved still gives just the
    // warning. A single line has its own wording. With no lines waiting, finishing is offered even
    // when nothing was saved, and 2 products read as 40 pieces worth 30,000.
    const Case cases[] = {
        {1, 3, true,
         QStringLiteral("في القائمة سطر واحد لم يُحفظ بعد. احفظها في الرصيد الافتتاحي أو أفرغ "
                        "القائمة، ثم أنهِ.")},
        {3, 0, true,
         QStringLiteral("في القائمة 3 سطور لم يُحفظ بعد. احفظها في الرصيد الافتتاحي أو أفرغ "
                        "القائمة، ثم أنهِ.")},
        {0, 0, false, QStringLiteral("لم يُحفظ أي شيء في الرصيد الافتتاحي بعد.")},
        {0, 2, false,
         QStringLiteral("أُدخل حتى الآن 2 مادة (40 قطعة) بقيمة ") + Iqd::withSymbol(30000) +
             QStringLiteral(". يبقى كل ذلك في المخزون كما هو.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        const auto p = opening_banner_view::finishPrompt(bannerProgress(c.products), c.lines);
        EXPECT_EQ(p.warnOnly, c.warnOnly);
        EXPECT_EQ(p.message, c.message);
        EXPECT_EQ(p.title, c.warnOnly ? QStringLiteral("احفظ السطور أولاً")
                                      : QStringLiteral("إنهاء الرصيد الافتتاحي"));
        EXPECT_EQ(p.confirm, c.warnOnly ? QStringLiteral("حسناً") : QStringLiteral("إنهاء"));
        // The consequence goes with a real finish. The warning has nothing to carry out, so its
        // button merely acknowledges.
        EXPECT_EQ(p.consequence.has_value(), !c.warnOnly);
    }
}

}  // namespace
}  // namespace velora
