/*
 * Builds the Arabic failure texts for raw print jobs in one place, so that both spoolers word the
 * same failure alike. Printer names and numbers go in as the caller passed them, and the result is
 * UTF-8 text that ends up in Outcome::message.
 */
#include "data/printing/raw_spooler.h"

namespace velora::spooler {

std::string openFailedMessage(const std::string& printerName, long long code) {
    return "لا يمكن فتح الطابعة \"" + printerName + "\" (خطأ " + std::to_string(code) + ")";
}

std::string jobRefusedMessage(const std::string& printerName, long long code) {
    return "الطابعة \"" + printerName + "\" رفضت المهمة (خطأ " + std::to_string(code) + ")";
}

std::string pageFailedMessage(long long code) {
    return "تعذّر بدء الصفحة (خطأ " + std::to_string(code) + ")";
}

std::string writeFailedMessage(long long code) {
    return "تعذّر الإرسال إلى الطابعة (خطأ " + std::to_string(code) + ")";
}

std::string shortWriteMessage(unsigned long long written, unsigned long long total) {
    return "أُرسل " + std::to_string(written) + " من " + std::to_string(total) + " بايت فقط";
}

}  // namespace velora::spooler
