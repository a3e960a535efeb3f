#pragma once

#include "domain/navigation/destination.h"
#include "domain/staff/permission.h"

#include <QColor>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <set>

class QScrollArea;
class QVBoxLayout;

namespace velora {

class AttentionHolder;
class ProviderContainer;

namespace lists_hub {

struct Group {
    QString label;
    QList<Destination> destinations;
    friend bool operator==(const Group&, const Group&) = default;
};

// The groups the hub shows, in their fixed order, from whether each
// required permission is granted. Never sell, buy, lists or permissions.
QList<Group> groupsFor(const std::function<bool(Permission)>& can);
// The group's hue in OKLCH degrees.
qreal hueOf(const QString& group);
// OKLCH to an opaque sRGB colour.
QColor oklch(qreal lightness, qreal chroma, qreal hueDegrees);
// Columns and tile width of a grid in an available width.
struct GridShape {
    int columns = 1;
    qreal tileWidth = 0;
    friend bool operator==(const GridShape&, const GridShape&) = default;
};
GridShape gridShape(qreal available, bool compact);

}  // namespace lists_hub

// The page of the lists destination: every destination the person may open,
// except sell, buy, lists and permissions, as tiles in six named groups. The
// day close is dimmed for everyone but the owner (and still opens). The
// scroll offset is remembered for the process, so the page reopens where it
// was left.
class ListsPage : public QWidget {
    Q_OBJECT
public:
    explicit ListsPage(ProviderContainer& container, QWidget* parent = nullptr);

    QScrollArea* scrollArea() const;
    // The offset the next page starts at.
    static int rememberedOffset();
    static void resetRememberedOffset();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void scheduleRebuild();
    void rebuild();

    ProviderContainer& m_container;
    AttentionHolder* m_attention;
    QWidget* m_body = nullptr;
    QVBoxLayout* m_sections = nullptr;
    bool m_pending = false;
    qreal m_builtWidth = -1;
};

}  // namespace velora
