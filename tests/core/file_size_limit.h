#pragma once

#include <csignal>
#include <cstdint>

#include <sys/resource.h>

namespace velora::testing {

// A full disk as the program meets it: while this lives, a write that would
// take a file past `bytes` is cut short and the next one fails (EFBIG), the
// way ENOSPC does. Nothing may be logged to a file meanwhile.
class FileSizeLimit {
public:
    explicit FileSizeLimit(std::uint64_t bytes) {
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit limit = m_old;
        limit.rlim_cur = static_cast<rlim_t>(bytes);
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &m_old); }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_old{};
};

}  // namespace velora::testing
