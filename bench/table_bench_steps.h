#pragma once

// The steps the page benchmarks time beside a bare table: a scroll step
// (three rows down, wrapping at the end, then a repaint), and a bare
// `QTableView` over a proxy filtered alternately by two texts, or scrolled.
// Each reports its longest step in the counter "longest_ms".

#include <benchmark/benchmark.h>
#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QSize>
#include <QSortFilterProxyModel>
#include <QTableView>

#include <algorithm>

namespace velora::bench {

inline void scrollSteps(benchmark::State& state, QScrollBar* bar, QWidget* viewport,
                        int rowHeight) {
    qint64 longest = 0;
    QElapsedTimer timer;
    for (auto _ : state) {
        int next = bar->value() + 3 * rowHeight;
        if (next > bar->maximum())
            next = 0;
        timer.start();
        bar->setValue(next);
        viewport->repaint();
        longest = std::max(longest, timer.nsecsElapsed());
    }
    state.counters["longest_ms"] = static_cast<double>(longest) / 1e6;
}

inline void bareTableFilter(benchmark::State& state, QAbstractItemModel* model, int column,
                            QSize size, const QString (&texts)[2]) {
    QSortFilterProxyModel proxy;
    proxy.setSourceModel(model);
    proxy.setFilterKeyColumn(column);
    QTableView view;
    view.setModel(&proxy);
    view.resize(size);
    view.show();
    QCoreApplication::processEvents();
    int i = 0;
    qint64 longest = 0;
    QElapsedTimer turn;
    for (auto _ : state) {
        turn.start();
        proxy.setFilterFixedString(texts[i++ % 2]);
        view.viewport()->repaint();
        longest = std::max(longest, turn.nsecsElapsed());
    }
    state.counters["longest_ms"] = static_cast<double>(longest) / 1e6;
}

inline void bareTableScroll(benchmark::State& state, QAbstractItemModel* model, QSize size,
                            int rowHeight) {
    QTableView view;
    view.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view.setModel(model);
    view.resize(size);
    view.show();
    QCoreApplication::processEvents();
    scrollSteps(state, view.verticalScrollBar(), view.viewport(), rowHeight);
}

}  // namespace velora::bench
