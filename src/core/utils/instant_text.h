#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace velora {

// The one canonical instant text of the local database: ISO-8601 in UTC with
// exactly three fraction digits and a "Z" ("2026-01-01T12:00:00.000Z"). Every
// stored instant has this form, so that text order is time order and queries
// may compare instants as text.
QString canonicalInstantText(const QDateTime& instant);

// Reads any instant form the backend sends ("…+00:00", "…+03", a space for the
// "T", "Z", no offset meaning UTC, from no fraction up to microseconds and
// beyond) into the canonical text. Fraction digits past the milliseconds are
// cut, never rounded, so order is kept. None for anything that is not an
// instant.
std::optional<QString> canonicalInstantFrom(const QString& text);

// The same reading as a QDateTime in UTC.
std::optional<QDateTime> parseInstant(const QString& text);

}  // namespace velora
