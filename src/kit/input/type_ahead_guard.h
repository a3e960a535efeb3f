#pragma once

#include <QString>

namespace velora {

// Whether a barcode scanner's burst is arriving right now: set by the scanner
// listener, which sees every key before any view does, while the current key
// extends a burst of fast keys; cleared at every terminator.
class ScanBurst {
public:
    static bool isArriving() { return s_arriving; }
    static void setArriving(bool arriving) { s_arriving = arriving; }

private:
    static inline bool s_arriving = false;
};

// An item view that does not jump to a matching row while a scan is being
// typed into it. Item views of the kit are made through it:
//   class ProductList : public TypeAheadGuarded<QListView> { ... };
template <class View>
class TypeAheadGuarded : public View {
public:
    using View::View;

    void keyboardSearch(const QString& search) override {
        if (!ScanBurst::isArriving()) {
            View::keyboardSearch(search);
        }
    }
};

}  // namespace velora
