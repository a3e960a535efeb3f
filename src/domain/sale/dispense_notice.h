#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace velora {

// The reminder shown when products that need a prescription or are
// controlled enter the bill; products added within kGatherMs of the last one
// are gathered into one notice.
struct DispenseNotice {
    static constexpr qint64 kGatherMs = 1500;

    QStringList prescription;  // names, in order of addition
    QStringList controlled;
    QDateTime at;  // when the last product joined this notice

    bool isEmpty() const { return prescription.isEmpty() && controlled.isEmpty(); }
    // The prescription names, then each controlled name not already among them.
    QStringList names() const;
    QString title() const;

    friend bool operator==(const DispenseNotice&, const DispenseNotice&) = default;
};

// The notice after a product was added at `now`: the current one continued
// when it is less than kGatherMs old, else a new one; unchanged for a product
// with neither flag.
std::optional<DispenseNotice> dispenseNoticeAfter(const std::optional<DispenseNotice>& current,
                                                  const QString& name, bool prescription,
                                                  bool controlled, const QDateTime& now);

}  // namespace velora
