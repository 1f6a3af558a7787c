#pragma once
// The tab strip as the handlers see it: tabs numbered from 1 (platform/panes.h says which
// pane each shows), and one Click event that runs whenever a tab becomes the selected tab,
// by a click or in code, and also when the selected tab is clicked or selected again.
#include <QObject>

class TabStrip : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~TabStrip() override = default;

    virtual int SelectedIndex() const = 0;
    // Selects tab `index` (1-based); Click runs even when it was already selected.
    // An index out of range selects nothing and returns false.
    virtual bool selectTab(int index) = 0;

Q_SIGNALS:
    void Click();
};
