#pragma once
// A pane's find bar as the handlers see it: it finds as the user types, Enter and
// Shift+Enter go to the next and previous match, Esc or its close button hides it.
#include <QObject>

class FindBar : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~FindBar() override = default;

    // Shows the bar with the keyboard in its field, the field's text selected.
    virtual void open() = 0;
    // Hides the bar, clears the highlight and, when it had the keyboard, gives it back to
    // the page.
    virtual void dismiss() = 0;
    // The next (or previous) match of the field's text; opens the bar when it is empty.
    virtual void findAgain(bool backward) = 0;
    virtual bool isOpen() const = 0;

Q_SIGNALS:
    void openChanged(bool open);
};
