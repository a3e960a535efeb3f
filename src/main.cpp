#include <QApplication>
#include <QLabel>

#include "core/utils/log_setup.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setLayoutDirection(Qt::RightToLeft);
    velora::logging::setUpLogging();
    velora::logging::catchWhatNobodyCaught();
    QLabel label(QStringLiteral("Velora"));
    label.show();
    return QApplication::exec();
}
