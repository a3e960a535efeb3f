/*
 * Builds the banner shown during opening-stock entry and the question asked before that entry is
 * finished. The free functions only turn saved progress, the in-progress flag, a line count and a
 * time into texts and flags. The holder gathers those inputs from the providers, redraws when the
 * progress, the flag or the purchase form changes, and builds the prompt from its current state,
 * so the question speaks of the same counts as the banner.
 */
#include "features/purchasing/application/opening_banner_view.h"

#include "core/providers/provider_container.h"
#include "core/session/session_providers.h"
#include "core/utils/async.h"
#include "core/utils/clock.h"
#include "data/purchasing/purchasing_providers.h"
#include "domain/common/iqd.h"
#include "domain/purchasing/purchase_field_text.h"
#include "features/purchasing/application/purchase_action.h"
#include "features/purchasing/application/purchase_form.h"
#include "features/purchasing/application/purchase_form_provider.h"

namespace velora {

namespace opening_banner_view {

// A missing flag counts as false, so finishing is not offered until the flag has arrived. The
// panel depends on saved products alone: typed but unsaved lines change lineCount without opening
// it.
OpeningBannerView of(const std::optional<OpeningProgress>& progress,
                     const std::optional<bool>& inProgress, int lineCount, const QDateTime& now) {
    OpeningBannerView v;
    v.progress = progress.value_or(OpeningProgress{});
    v.lineCount = lineCount;
    v.finishShown = inProgress.value_or(false);
    v.panelShown = v.progress.products > 0;
    if (v.panelShown) {
        v.progressText = Iqd::format(v.progress.products) + QStringLiteral(" مادة · ") +
                         Iqd::format(v.progress.pieces) + QStringLiteral(" قطعة · ") +
                         Iqd::withSymbol(v.progress.valueIqd);
        // The save time is converted to local time because `now` is local too; savedWhen must get
        // both in the same zone to name the right day.
        if (v.progress.lastAt)
            v.lastSave = QStringLiteral("آخر حفظ: ") +
                         purchase_field_text::savedWhen(v.progress.lastAt->toLocalTime(), now);
    }
    return v;
}

OpeningFinishPrompt finishPrompt(const OpeningProgress& progress, int lineCount) {
    OpeningFinishPrompt p;
    // Unsaved lines take precedence over the confirmation, however much is already saved. One line
    // gets the singular wording; 3 lines give the number followed by the plural.
    if (lineCount >= 1) {
        p.warnOnly = true;
        p.title = QStringLiteral("احفظ السطور أولاً");
        p.message =
            QStringLiteral("في القائمة ") +
            (lineCount == 1 ? QStringLiteral("سطر واحد")
                            : QString::number(lineCount) + QStringLiteral(" سطور")) +
            QStringLiteral(" لم يُحفظ بعد. احفظها في الرصيد الافتتاحي أو أفرغ القائمة، ثم أنهِ.");
        p.confirm = QStringLiteral("حسناً");
        return p;
    }
    p.title = QStringLiteral("إنهاء الرصيد الافتتاحي");
    p.message = progress.products < 1
                    ? QStringLiteral("لم يُحفظ أي شيء في الرصيد الافتتاحي بعد.")
                    : QStringLiteral("أُدخل حتى الآن ") + Iqd::format(progress.products) +
                          QStringLiteral(" مادة (") + Iqd::format(progress.pieces) +
                          QStringLiteral(" قطعة) بقيمة ") + Iqd::withSymbol(progress.valueIqd) +
                          QStringLiteral(". يبقى كل ذلك في المخزون كما هو.");
    p.confirm = QStringLiteral("إنهاء");
    p.consequence = QStringLiteral(
        "بعد الإنهاء لا يظهر «رصيد افتتاحي» في الشراء إلا إذا أعاد المالك فتحه من الإعدادات.");
    return p;
}

}  // namespace opening_banner_view

OpeningBannerViewHolder::OpeningBannerViewHolder(ProviderContainer& container, QObject* parent)
    : StateHolder<OpeningBannerView>(OpeningBannerView{}, parent), m_container(container) {
    // The parameter is generic because the two providers deliver different value types. The
    // delivered value is ignored: refresh reads every input again, so the view is built from one
    // consistent set.
    auto redraw = [this](const auto&) { refresh(); };
    container.listen(openingProgressProvider, this, redraw);
    container.listen(openingBalanceInProgressProvider, this, redraw);
    connect(&container.read(purchaseFormProvider), &StateHolderBase::changed, this,
            [this] { refresh(); });
    refresh();
}

void OpeningBannerViewHolder::refresh() {
    const auto progress = m_container.read(openingProgressProvider);
    const auto inProgress = m_container.read(openingBalanceInProgressProvider);
    std::optional<OpeningProgress> p;
    if (const auto* held = progress.valueOrNull())
        p = *held;
    std::optional<bool> flag;
    if (const auto* held = inProgress.valueOrNull())
        flag = *held;
    const int lines = int(m_container.read(purchaseFormProvider).state().lines.size());
    const QDateTime now = m_container.read(clockProvider)->now().toLocalTime();
    setState(opening_banner_view::of(p, flag, lines, now));
}

void OpeningBannerViewHolder::backToPurchase() {
    m_container.read(purchaseFormProvider).setOpening(false);
}

OpeningFinishPrompt OpeningBannerViewHolder::finishPrompt() const {
    return opening_banner_view::finishPrompt(state().progress, state().lineCount);
}

void OpeningBannerViewHolder::finish() {
    // The line count is checked again here, so a call made despite the warning prompt still
    // finishes nothing.
    if (state().lineCount >= 1)
        return;
    // The action is passed as a parameter, not captured: parameters are copied into the
    // coroutine's frame, while captures would die with this local lambda when finish() returns
    // before the task is done.
    auto run = [](PurchaseAction* action) -> QCoro::Task<> { co_await action->finishOpening(); };
    runUnawaited(run(&m_container.read(purchaseActionProvider)));
}

}  // namespace velora
