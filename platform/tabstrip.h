#pragma once
// The tab strip: tabs numbered from 1, and one Click event that runs whenever a
// tab becomes the selected tab, by a click or in code, and also when the selected
// tab is clicked or selected again.
#include <QTabBar>

class TabStrip : public QTabBar {
    Q_OBJECT
public:
    explicit TabStrip(QWidget* parent = nullptr);

    // Adds the tabs first, then wires Click, so creating them raises nothing.
    void addTabs(const QList<QPair<QString, QString>>& captionsAndTips);
    int SelectedIndex() const { return currentIndex() + 1; }
    // Selects tab `index` (1-based); Click runs even when it was already selected.
    // An index out of range selects nothing and returns false.
    bool selectTab(int index);

signals:
    void Click();

private:
    void handleTabBarClicked(int index);
    bool wired_ = false;
};
