#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace velora {

// A person who may approve, as the approval panel shows them.
struct Approver {
    // The profile id: the one thing eligibility and the check compare.
    QString id;
    QString name;
    QString roleLabel;
    // A code is stored for the person on this device.
    bool hasCode = false;
    bool operator==(const Approver&) const = default;
};

// What is asked: a title, a body and the rows describing the thing to approve
// (normally ModalKeyValue rows; the panel takes them over).
struct SecondPersonAsk {
    QString title;
    QString body;
    QList<QWidget*> rows;
};

}  // namespace velora
