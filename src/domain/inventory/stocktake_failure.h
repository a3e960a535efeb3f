#pragma once

#include <QString>

#include <stdexcept>

namespace velora {

// The refusal of a stock count's writes: one Arabic message, shown as it is.
class StocktakeFailure : public std::runtime_error {
public:
    explicit StocktakeFailure(QString message);

    const QString& message() const { return m_message; }

    static StocktakeFailure openCountExists();  // a second count on one warehouse
    static StocktakeFailure negativeCount();    // a counted quantity below 0
    static StocktakeFailure countGone();        // the count does not exist
    static StocktakeFailure countPosted();      // a write on a posted count
    static StocktakeFailure alreadyPosted();    // posting a posted count again
    static StocktakeFailure batchGone();        // the batch does not exist

    friend bool operator==(const StocktakeFailure& a, const StocktakeFailure& b) {
        return a.m_message == b.m_message;
    }

private:
    QString m_message;
};

}  // namespace velora
