#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

namespace velora {

// What a GS1 element string carries: AI 01, AI 10 and AI 17.
struct Gs1Scan {
    std::optional<QString> gtin;
    std::optional<QString> batch;
    std::optional<QDate> expiry;

    friend bool operator==(const Gs1Scan&, const Gs1Scan&) = default;
};

namespace gs1 {
// The work one parse may spend searching for field boundaries.
inline constexpr int kStepBudget = 20'000;
// parseGs1 with another budget (for tests of the bound).
std::optional<Gs1Scan> parseWithBudget(const QString& text, int budget);
}  // namespace gs1

// A scanned text read as a GS1 element string, or none when it is not a
// convincing one.
std::optional<Gs1Scan> parseGs1(const QString& text);

// The code trimmed, without leading zeros and the blanks between them (a code
// of zeros and blanks only stays as trimmed). Idempotent.
QString normaliseGtin(const QString& code);

// Every text the code may be stored under, in order without repeats: the
// trimmed code, without leading zeros, then padded to 8, 12, 13 and 14.
QStringList gtinSpellings(const QString& code);

// The texts under which a code counts as already stored: every GTIN spelling
// of an all-digit code, otherwise the code exactly as given.
QStringList barcodeMatchForms(const QString& code);

// At least 8 ASCII digits whose last is the GS1 mod-10 check digit.
bool gtinCheckDigitOk(const QString& code);

// The Arabic reason why a scanned code must not be linked to a product, or
// none.
std::optional<QString> barcodeLinkProblem(const QString& code);

}  // namespace velora
