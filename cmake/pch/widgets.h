// Precompiled for the kit, the screens, the program and the tests: what
// core.h holds, and Qt Gui and Widgets.
#pragma once

#include "core.h"

#include <QApplication>
#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QWidget>
