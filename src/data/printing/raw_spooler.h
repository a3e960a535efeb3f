#pragma once

// The system print queue, reached for raw jobs: the Windows print spooler on
// Windows, the print system (CUPS) elsewhere. Plain standard C++ without Qt,
// so that the Windows implementation can be checked by a cross compiler on
// any machine. Texts are UTF-8; failure messages are the Arabic texts shown
// to the person.

#include <string>
#include <vector>

namespace velora::spooler {

struct Outcome {
    bool ok = true;
    std::string message;
    bool retryable = false;
};

class RawSpooler {
public:
    virtual ~RawSpooler() = default;
    // The names of the queues the spooler knows, in its order; empty when
    // there are none or the listing fails.
    virtual std::vector<std::string> queues() = 0;
    // Sends the bytes as one raw job named `jobName` to the queue. Runs its
    // calls one after another and closes whatever it opened, whatever fails.
    virtual Outcome sendRaw(const std::string& printerName, const std::string& jobName,
                            const std::vector<unsigned char>& bytes) = 0;
};

// The platform's spooler, made on first use.
RawSpooler& systemSpooler();

// The message texts both platforms share; `code` is the platform's error
// number.
std::string openFailedMessage(const std::string& printerName, long long code);
std::string jobRefusedMessage(const std::string& printerName, long long code);
std::string pageFailedMessage(long long code);
std::string writeFailedMessage(long long code);
std::string shortWriteMessage(unsigned long long written, unsigned long long total);

}  // namespace velora::spooler
