#pragma once
// The status bar: a row of text panels numbered from 1, a 20 × 20 picture before panel 1's
// text, and the Num Lock, Caps Lock and Insert panels dimmed while their state is off.
// Panel 1 stretches with the window; the others keep the widths of the window definition.
// Texts are shown as plain text, on one line, and read out by screen readers as shown.
#include <QList>
#include <QObject>
#include <QString>

#include <gtk/gtk.h>

class StatusBar : public QObject {
    Q_OBJECT
public:
    explicit StatusBar(QObject* parent = nullptr);
    ~StatusBar() override;

    GtkWidget* widget() const { return bar_; }
    void setPanelPicture(GdkPixbuf* picture);
    void setPanelText(int index, const QString& text);
    QString panelText(int index) const;
    // Panel `index`'s label, or null for a number that names no panel.
    GtkWidget* panel(int index) const;
    void setLockStates(bool numLock, bool capsLock, bool insert);

private:
    GtkWidget* const bar_;
    GtkWidget* picture_ = nullptr;
    QList<GtkWidget*> panels_;
};
