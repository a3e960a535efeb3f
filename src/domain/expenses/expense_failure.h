#pragma once

#include <QString>

#include <stdexcept>

namespace velora {

// A refused expense or category write: a snake-case code and the Arabic
// message the expense screens show unchanged. Nothing was written. Its what()
// is "ExpenseFailure(code): message".
class ExpenseFailure : public std::runtime_error {
public:
    ExpenseFailure(QString code, QString message);

    const QString& code() const { return m_code; }
    const QString& message() const { return m_message; }

    static ExpenseFailure amountNotPositive();  // "المبلغ يجب أن يكون أكبر من صفر"
    static ExpenseFailure amountTooLarge();  // "المبلغ أكبر من الحد المسموح لمصروف واحد"
    static ExpenseFailure categoryGone();     // "لم تعد هذه الفئة موجودة"
    static ExpenseFailure entryGone();        // "لم يعد هذا القيد موجوداً"
    static ExpenseFailure reversingEntry();   // "لا يمكن إلغاء قيد تصحيحي"
    static ExpenseFailure alreadyReversed();  // "هذا المصروف مُلغى مسبقاً"
    static ExpenseFailure categoryNameEmpty();  // "اسم الفئة لا يمكن أن يكون فارغاً"
    static ExpenseFailure categoryExists();  // "هذه الفئة موجودة مسبقاً"
    // The person lacks moveCash: "تسجيل المصاريف يحتاج صلاحية «…»".
    static ExpenseFailure notPermitted();
    // The posting's shift is no longer open on this terminal (the posting
    // gate's own text).
    static ExpenseFailure noOpenShift();
    // The posting's business date has been sealed (the posting gate's own
    // text, with the date).
    static ExpenseFailure dayClosed(const QString& businessDate);

    friend bool operator==(const ExpenseFailure& a, const ExpenseFailure& b) {
        return a.m_code == b.m_code && a.m_message == b.m_message;
    }

private:
    QString m_code;
    QString m_message;
};

}  // namespace velora
