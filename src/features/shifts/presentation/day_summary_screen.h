#pragma once

#include <QString>
#include <QWidget>

namespace velora {

class ProviderContainer;

// Opens the day summary of a sealed business date ("YYYY-MM-DD") over the
// window of `host`: eight cards paged with the keys, the buttons or the
// progress bar. It closes itself (Escape, its close button, the backdrop)
// and is deleted then; the returned widget emits destroyed() when it goes.
QWidget* showDaySummary(QWidget* host, ProviderContainer& container, const QString& businessDate);

}  // namespace velora
