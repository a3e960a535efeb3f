/*
 * Writes a list of open drawers as JSON text and reads it back. Writing fixes the key order and
 * the time zone; reading replaces unusable values instead of failing, so one bad entry does not
 * lose the others.
 */
#include "data/documents/open_terminal.h"

#include <nlohmann/json.hpp>

#include "core/utils/instant_text.h"

namespace velora {

namespace {

QString openTerminalTextAt(const nlohmann::ordered_json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string()) {
        // A number or null under the key also reads as empty text, since get<std::string> throws
        // on a value that is not a string.
        return {};
    }
    return QString::fromStdString(it->get<std::string>());
}

}  // namespace

std::optional<QString> OpenTerminal::toJson(const QList<OpenTerminal>& drawers) {
    if (drawers.isEmpty()) {
        return std::nullopt;
    }
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    for (const OpenTerminal& t : drawers) {
        nlohmann::ordered_json o;
        o["terminal_id"] = t.terminalId.toStdString();
        o["code"] = t.code.toStdString();
        o["shift_id"] = t.shiftId.toStdString();
        o["shift_no"] = t.shiftNo.toStdString();
        o["opened_by"] = t.openedBy.toStdString();
        // An opening at 14:30 in UTC+3 is stored as 11:30:00.000Z, whatever offset the value
        // carries.
        o["opened_at"] = t.openedAt.toUTC().toString(Qt::ISODateWithMs).toStdString();
        array.push_back(std::move(o));
    }
    return QString::fromStdString(array.dump());
}

QList<OpenTerminal> OpenTerminal::fromJson(const std::optional<QString>& json,
                                           const QDateTime& now) {
    QList<OpenTerminal> drawers;
    if (!json) {
        return drawers;
    }
    // The false turns exceptions off: malformed text gives a discarded value, which is not an
    // array and so ends in the return below.
    const auto parsed = nlohmann::ordered_json::parse(json->toStdString(), nullptr, false);
    if (!parsed.is_array()) {
        return drawers;
    }
    for (const auto& o : parsed) {
        if (!o.is_object()) {
            // Skipped elements leave the result shorter than the stored array.
            continue;
        }
        OpenTerminal t;
        t.terminalId = openTerminalTextAt(o, "terminal_id");
        t.code = openTerminalTextAt(o, "code");
        t.shiftId = openTerminalTextAt(o, "shift_id");
        t.shiftNo = openTerminalTextAt(o, "shift_no");
        t.openedBy = openTerminalTextAt(o, "opened_by");
        t.openedAt = parseInstant(openTerminalTextAt(o, "opened_at")).value_or(now);
        drawers.append(std::move(t));
    }
    return drawers;
}

}  // namespace velora
