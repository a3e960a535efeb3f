#pragma once

#include "domain/audit/audit_event.h"
#include "domain/navigation/destination.h"
#include "kit/icon/pos_icon.h"
#include "kit/theme/tone.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <variant>
#include <vector>

namespace velora {

// The icon of an audit kind; the screens take the kind's tint and ink from
// it too (audit_kind_style.h).
PosIcon auditTypeIcon(AuditType type);
// The icon an event is drawn with: its kind's, but the lock for a failed PIN.
PosIcon auditEventIcon(const AuditEvent& event);

// The short time of an instant: the clock alone when it fell on the local
// date of `now`, else "DD/MM · " and the clock.
QString auditWhen(const QDateTime& at, const QDateTime& now);

// The parts of the detail pane, in the order they stand.

// One of the two people: the label small, the name large, the sub-line in
// figures; with an accent the card is tinted in that kind's colour.
struct AuditPaneCard {
    QString label;
    QString name;
    QString sub;
    std::optional<AuditType> accent;
    friend bool operator==(const AuditPaneCard&, const AuditPaneCard&) = default;
};
struct AuditPanePeople {
    AuditPaneCard first;
    AuditPaneCard second;
    friend bool operator==(const AuditPanePeople&, const AuditPanePeople&) = default;
};
// A section title; the first part of the body has no rule above it.
struct AuditPaneSection {
    QString title;
    bool first = false;
    friend bool operator==(const AuditPaneSection&, const AuditPaneSection&) = default;
};
// A label and its value. `last` closes its group (no divider below); a tone
// colours the value (danger a loss or a debt, warn a rise, ok a cut).
struct AuditPaneRow {
    QString label;
    QString value;
    bool figures = false;
    bool ltr = false;
    std::optional<Tone> tone;
    bool last = false;
    friend bool operator==(const AuditPaneRow&, const AuditPaneRow&) = default;
};
// Two values side by side, before and after, with a chevron between them.
struct AuditPaneBeforeAfter {
    QString before;
    QString after;
    QString beforeLabel;
    QString afterLabel;
    friend bool operator==(const AuditPaneBeforeAfter&, const AuditPaneBeforeAfter&) = default;
};
// A text on a warm full-width panel (the reason a day was reopened).
struct AuditPaneBox {
    QString text;
    friend bool operator==(const AuditPaneBox&, const AuditPaneBox&) = default;
};
struct AuditPaneNote {
    QString text;
    Tone tone = Tone::accent;
    PosIcon icon = PosIcon::alert;
    friend bool operator==(const AuditPaneNote&, const AuditPaneNote&) = default;
};
// A paragraph: a grey line when muted, else the text in full.
struct AuditPaneText {
    QString text;
    bool muted = false;
    friend bool operator==(const AuditPaneText&, const AuditPaneText&) = default;
};
// A link that closes the pane and opens another screen.
struct AuditPaneLink {
    PosIcon icon = PosIcon::receipt;
    QString text;
    Destination to = Destination::receipts;
    friend bool operator==(const AuditPaneLink&, const AuditPaneLink&) = default;
};

using AuditPanePart =
    std::variant<AuditPanePeople, AuditPaneSection, AuditPaneRow, AuditPaneBeforeAfter,
                 AuditPaneBox, AuditPaneNote, AuditPaneText, AuditPaneLink>;

// Everything the detail pane of one event shows: its header and its body.
struct AuditDetailView {
    QString title;
    PosIcon icon = PosIcon::user;
    // accent for the brand, warn for the orange, danger.
    Tone tone = Tone::accent;
    QString subtitle;
    std::vector<AuditPanePart> parts;
    friend bool operator==(const AuditDetailView&, const AuditDetailView&) = default;
};

// The pane of `event`, its times worded against `now`. It is built once and
// not refreshed: a later change to the log leaves an open pane as it was.
AuditDetailView auditDetailView(const AuditEvent& event, const QDateTime& now);

}  // namespace velora
