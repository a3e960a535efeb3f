#pragma once

// The real readers that check written files: qpdf and pdftoppm for PDF,
// Debian's python3 with openpyxl for XLSX.

#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <cstdio>
#include <string>
#include <utility>

namespace velora::testing {

// Runs a command line made only of fixed programs and of file names inside the
// test's own temporary folder; returns its exit status and output.
inline std::pair<int, std::string> run(const std::string& command) {
    std::string output;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) {
        return {-1, {}};
    }
    char buffer[4096];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) {
        output.append(buffer, n);
    }
    const int status = pclose(pipe);
    return {WEXITSTATUS(status), output};
}

inline bool have(const char* program) {
    return run(std::string("command -v ") + program).first == 0;
}

inline QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
}

// qpdf --check passes without warnings.
inline void expectCleanPdf(const QString& path) {
    const auto [status, output] = run("qpdf --check '" + path.toStdString() + "'");
    EXPECT_EQ(status, 0) << output;
    EXPECT_EQ(output.find("WARNING"), std::string::npos) << output;
}

}  // namespace velora::testing
