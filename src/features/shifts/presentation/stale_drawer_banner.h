#pragma once

#include <QString>
#include <QWidget>

#include <optional>

namespace velora {

class ProviderContainer;
class TextBlock;
struct Shift;

// The strip above every destination of the shell while this terminal's open
// shift belongs to an earlier business date; it takes no space otherwise.
// Its button opens the hand-over dialog.
class StaleDrawerBanner : public QWidget {
    Q_OBJECT
public:
    explicit StaleDrawerBanner(ProviderContainer& container, QWidget* parent = nullptr);

    // "الجلسة " + the shift number + " ما زالت مفتوحة من " + its date.
    static QString lineOf(const Shift& shift);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    ProviderContainer& m_container;
    TextBlock* m_line;
};

}  // namespace velora
