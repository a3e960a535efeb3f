#pragma once

#include "features/scanner/application/scan_outcome.h"
#include "kit/icon/pos_icon.h"

#include <QDate>
#include <QString>

#include <optional>

namespace velora {

// What the scan banner and the scan toast say about one outcome.
struct ScanNotice {
    PosIcon icon = PosIcon::warn;
    QString title;
    QString detail;

    friend bool operator==(const ScanNotice&, const ScanNotice&) = default;
};

// The notice of an outcome, or none for outcomes that need none (the product
// went where it should, the scan was handed on or only recorded).
std::optional<ScanNotice> scanNoticeFor(const ScanOutcome& outcome);

namespace scan_notice {
// "الدفعة " + batch and "الصلاحية " + MM/YYYY, each isolated, joined with
// " · "; the parts that exist; empty with neither.
QString cartonDetail(const std::optional<QString>& batch, const std::optional<QDate>& expiry);
}  // namespace scan_notice

}  // namespace velora
