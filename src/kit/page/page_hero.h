#pragma once

#include <QList>
#include <QWidget>

#include <functional>

#include "kit/icon/pos_icon.h"
#include "kit/layout/pos_layout.h"
#include "kit/page/page_button.h"

namespace velora {

class LayoutWatch;

// The header of a page: the icon and the title (which may wrap), and the
// page's actions. Wide: one row, the actions at the end 8 apart. Phone: the
// title line holds the `icon` actions as circles at its end, and the
// `stretch` actions share a second line 12 below in equal parts. Rebuilt
// whenever the layout in scope changes form.
class PageHero : public QWidget {
    Q_OBJECT
public:
    PageHero(QString title, PosIcon icon, QList<PageButtonOptions> actions = {},
             QWidget* parent = nullptr);

    // The buttons shown now, in order (circular ones first on a phone).
    QList<PageButton*> buttons() const;
    bool isPhoneForm() const { return m_phone; }

private:
    void rebuild(const PosLayout& layout);

    QString m_title;
    PosIcon m_icon;
    QList<PageButtonOptions> m_actions;
    LayoutWatch* m_watch;
    QWidget* m_body = nullptr;
    bool m_phone = false;
    bool m_built = false;
};

// Runs `run` once each rebuild of `hero`'s form has finished (a child added
// below it), so that a page can name or adjust the buttons the rebuild made.
void afterEachHeroRebuild(QWidget* hero, std::function<void()> run);

}  // namespace velora
