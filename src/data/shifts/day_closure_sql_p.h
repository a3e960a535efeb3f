#pragma once

// SQL shared by the day closure's seal, its frozen report and its list of
// recent closures.

// Whether the closure `d` (a day_closures alias) has a count: a drawer was
// counted by the seal itself (ended with the closure's own stamp), or the
// date's last hand-over before the seal was counted while none of the date's
// drawers was left open. The same rule the live report follows, so a sealed
// day reads as it did before the seal.
#define VELORA_DAY_CLOSURE_COUNTED(d)                                                        \
    "(EXISTS (SELECT 1 FROM shifts s WHERE s.counted_cash_iqd IS NOT NULL "                  \
    "AND strftime('%Y-%m-%dT%H:%M:%f', s.closed_at) = strftime('%Y-%m-%dT%H:%M:%f', " d      \
    ".closed_at)) OR (COALESCE((SELECT s.counted_cash_iqd IS NOT NULL FROM shifts s "        \
    "WHERE s.business_date = " d                                                             \
    ".business_date AND s.status <> 'open' "                                                 \
    "AND strftime('%Y-%m-%dT%H:%M:%f', s.closed_at) <= strftime('%Y-%m-%dT%H:%M:%f', " d     \
    ".closed_at) ORDER BY strftime('%Y-%m-%dT%H:%M:%f', s.closed_at) DESC, s.id DESC "       \
    "LIMIT 1), 0) AND NOT EXISTS (SELECT 1 FROM shifts s WHERE s.business_date = " d         \
    ".business_date AND (s.status = 'open' OR strftime('%Y-%m-%dT%H:%M:%f', s.closed_at) > " \
    "strftime('%Y-%m-%dT%H:%M:%f', " d ".closed_at)))))"
