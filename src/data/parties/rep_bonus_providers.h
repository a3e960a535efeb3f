#pragma once

#include "core/providers/future_provider.h"
#include "core/providers/provider.h"
#include "core/providers/provider_family.h"
#include "core/providers/stream_provider.h"
#include "data/parties/rep_bonus_repository.h"
#include "domain/reps/bonus_commitment.h"

#include <QDate>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace velora {

// The bonus commitments over the open database; rebuilt with it.
extern const Provider<std::shared_ptr<RepBonusRepository>> repBonusRepositoryProvider;
// The business date as a day: the day every ageing on screens uses; none
// while the date is loading.
extern const Provider<std::optional<QDate>> bonusTodayProvider;
extern const StreamProvider<QList<BonusCommitment>> openBonusCommitmentsProvider;
// Every commitment of one representative, open or not.
extern const StreamProviderFamily<QList<BonusCommitment>, QString> repBonusCommitmentsProvider;
// The open goods commitments of one product, read once.
extern const FutureProviderFamily<QList<BonusCommitment>, QString> openGoodsForProductProvider;
// The worklist figures of the open commitments today; all zeros while the
// list or the day has no value.
extern const Provider<BonusWorklistCounts> bonusWorklistCountsProvider;

}  // namespace velora
