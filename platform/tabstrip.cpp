#include "platform/tabstrip.h"

TabStrip::TabStrip(QWidget* parent) : QTabBar(parent)
{
    setDrawBase(true);
    setExpanding(false);
}

void TabStrip::addTabs(const QList<QPair<QString, QString>>& captionsAndTips)
{
    for (const auto& [caption, tip] : captionsAndTips) {
        const int i = addTab(caption);
        if (!tip.isEmpty())
            setTabToolTip(i, tip);
    }
    if (!wired_) {
        wired_ = true;
        connect(this, &QTabBar::currentChanged, this, &TabStrip::Click);
        connect(this, &QTabBar::tabBarClicked, this, &TabStrip::handleTabBarClicked);
    }
}

bool TabStrip::selectTab(int index)
{
    if (index < 1 || index > count())
        return false;
    if (index - 1 == currentIndex())
        emit Click();
    else
        setCurrentIndex(index - 1);
    return true;
}

void TabStrip::handleTabBarClicked(int index)
{
    // A click on another tab arrives while the index is still the old one and is
    // followed by currentChanged; only a click on the selected tab needs Click here.
    if (index >= 0 && index == currentIndex())
        emit Click();
}
