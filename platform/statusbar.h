#pragma once
// The status bar: text panels numbered from 1, a picture before panel 1's text, and
// the Num Lock, Caps Lock and Insert panels drawn dimmed while their state is off.
#include <QStatusBar>

class QLabel;

class StatusBar : public QStatusBar {
    Q_OBJECT
public:
    explicit StatusBar(QWidget* parent = nullptr);

    void setPanelPicture(const QPixmap& picture);
    void setPanelText(int index, const QString& text);
    QString panelText(int index) const;
    QLabel* panel(int index) const;
    void setLockStates(bool numLock, bool capsLock, bool insert);

private:
    QLabel* picture_;
    QList<QLabel*> panels_;
};
