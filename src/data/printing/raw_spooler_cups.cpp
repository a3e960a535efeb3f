// The system print queue off Windows: CUPS through libcups. A raw job is
// created on the queue, its one document is sent with the raw format (no
// filter touches the bytes) and finished; errors are mapped onto the same
// messages as the Windows spooler's, with the IPP status as the code.

#include "data/printing/raw_spooler.h"

#include <cups/cups.h>

namespace velora::spooler {

namespace {

Outcome failed(std::string message, bool retryable) {
    Outcome out;
    out.ok = false;
    out.message = std::move(message);
    out.retryable = retryable;
    return out;
}

long long lastCode() {
    return static_cast<long long>(cupsLastError());
}

class CupsSpooler final : public RawSpooler {
public:
    std::vector<std::string> queues() override {
        cups_dest_t* dests = nullptr;
        const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
        std::vector<std::string> out;
        for (int i = 0; i < count; ++i) {
            if (dests[i].instance == nullptr && dests[i].name != nullptr) {
                out.emplace_back(dests[i].name);
            }
        }
        cupsFreeDests(count, dests);
        return out;
    }

    Outcome sendRaw(const std::string& printerName, const std::string& jobName,
                    const std::vector<unsigned char>& bytes) override {
        // An empty name would ask for the default queue: refused like a name
        // that names no queue.
        if (printerName.empty()) {
            return failed(openFailedMessage(printerName, IPP_STATUS_ERROR_NOT_FOUND), false);
        }
        cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, printerName.c_str(), nullptr);
        if (dest == nullptr) {
            const long long code = lastCode();
            // No such queue: trying again cannot help. Anything else (the
            // print system not running) may pass.
            return failed(openFailedMessage(printerName, code),
                          code != IPP_STATUS_ERROR_NOT_FOUND && code != IPP_STATUS_OK);
        }
        cupsFreeDests(1, dest);

        const int job =
            cupsCreateJob(CUPS_HTTP_DEFAULT, printerName.c_str(), jobName.c_str(), 0, nullptr);
        if (job == 0) {
            return failed(jobRefusedMessage(printerName, lastCode()), true);
        }
        if (cupsStartDocument(CUPS_HTTP_DEFAULT, printerName.c_str(), job, jobName.c_str(),
                              CUPS_FORMAT_RAW, 1) != HTTP_STATUS_CONTINUE) {
            const long long code = lastCode();
            cupsCancelJob2(CUPS_HTTP_DEFAULT, printerName.c_str(), job, 0);
            return failed(pageFailedMessage(code), true);
        }
        const http_status_t wrote =
            bytes.empty()
                ? HTTP_STATUS_CONTINUE
                : cupsWriteRequestData(CUPS_HTTP_DEFAULT,
                                       reinterpret_cast<const char*>(bytes.data()), bytes.size());
        const ipp_status_t finished = cupsFinishDocument(CUPS_HTTP_DEFAULT, printerName.c_str());
        if (wrote != HTTP_STATUS_CONTINUE || finished > IPP_STATUS_OK_CONFLICTING) {
            const long long code = lastCode();
            cupsCancelJob2(CUPS_HTTP_DEFAULT, printerName.c_str(), job, 0);
            return failed(writeFailedMessage(code), true);
        }
        return Outcome{};
    }
};

}  // namespace

RawSpooler& systemSpooler() {
    static CupsSpooler spooler;
    return spooler;
}

}  // namespace velora::spooler
