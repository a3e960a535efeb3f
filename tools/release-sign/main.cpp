/*
 * Passes the command-line arguments, without the program name, to run() and returns its exit code.
 */
#include "release_sign.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    QTextStream err(stderr);
    return velora::releasesign::run(arguments, err);
}
