#pragma once
// A toolbar of keyed buttons: picture with the caption underneath, a tooltip, and
// one ButtonClick event that names the pressed button's key. Captions keep their
// "&" as written but never become Alt shortcuts: only the menus have access keys.
#include <QToolBar>

class QToolButton;

class Toolbar : public QToolBar {
    Q_OBJECT
public:
    Toolbar(int buttonWidthTwips, int heightTwips, QWidget* parent = nullptr);

    void addButton(const QString& key, const QString& caption, const QIcon& picture,
                   const QString& toolTip);
    void addSeparatorButton();
    QStringList keys() const;
    QAction* buttonAction(const QString& key) const;
    // The buttons left to right, separators left out: the keyboard visits them in this order.
    QList<QToolButton*> buttons() const;
    // Presses the button of that key, as a click would.
    bool click(const QString& key);

signals:
    void ButtonClick(const QString& key);

protected:
    // Enter presses the focused button, as Space does.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void handleActionTriggered(QAction* action);
    int buttonWidth_;
    int buttonHeight_;
};
