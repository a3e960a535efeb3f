#pragma once

#include "data/documents/export_result.h"

namespace velora {

class FloatingMessage;
class FloatingMessenger;

// The one message every export screen shows afterwards: "تم حفظ <file>" with
// the action "فتح المجلد" (which stays until acted on or dismissed), or the
// failure on orange. Earlier messages go first. Returns the message shown
// (null without a messenger).
FloatingMessage* showExportResult(FloatingMessenger* messenger, const ExportResult& result);

}  // namespace velora
