#pragma once

// What the inventory area's writers and searches share: the posting areas'
// refusals in an area's own failure, stamps stored as NULL when the context
// lacks them, and search text for LIKE … ESCAPE '\'.

#include "data/gate/write_guard.h"
#include "domain/sale/sale_failure.h"
#include "domain/staff/permission.h"

#include <QString>

#include <optional>

namespace velora::inventory_writes {

// The refusals of the gate, in the texts the posting areas use, thrown as
// the area's own failure.
template <class Failure>
gate::Refuse postingRefusals() {
    return [](gate::Refusal refusal, Permission permission, const QString& businessDate) {
        switch (refusal) {
            case gate::Refusal::notPermitted:
                throw Failure(SaleFailure::notPermitted(permissions::label(permission)).message());
            case gate::Refusal::noOpenShift:
                throw Failure(SaleFailure::noOpenShift().message());
            case gate::Refusal::dayClosed:
                throw Failure(SaleFailure::dayClosed(businessDate).message());
        }
    };
}

// A stamp the context does not carry is stored as NULL, so that a required
// column refuses it rather than keep an empty text.
inline std::optional<QString> stampOrNull(const QString& value) {
    if (value.isNull())
        return std::nullopt;
    return value;
}

// The text as it goes between "%" and "%": its own "%", "_" and "\" match
// themselves (LIKE … ESCAPE '\').
inline QString likeText(const QString& text) {
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar ch : text) {
        if (ch == QLatin1Char('\\') || ch == QLatin1Char('%') || ch == QLatin1Char('_'))
            escaped.append(QLatin1Char('\\'));
        escaped.append(ch);
    }
    return escaped;
}

}  // namespace velora::inventory_writes
