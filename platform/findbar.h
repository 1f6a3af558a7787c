#pragma once
// The find bar: a strip across the top of a pane, its controls at the right, a child of
// the pane's widget outside any layout. While it shows, the page gives up that strip and
// lies below it, so the bar never covers the current match (nor the page's scroll bar),
// wherever on the page it is; the pane's widget itself does not move. Typing finds as you
// type; Enter and Shift+Enter go to the next and previous match; Esc or the close button
// hides it, gives the room back to the page and the keyboard too. The match count is the
// text a screen reader reads for it.
#include <QFrame>

class BrowserPane;
class QLabel;
class QLineEdit;
class QToolButton;

class FindBar : public QFrame {
    Q_OBJECT
public:
    explicit FindBar(BrowserPane* pane);

    // Shows the bar with the focus in its field, the field's text selected.
    void open();
    // Hides the bar, clears the highlight and, when it had the focus, returns it to the page.
    void dismiss();
    // The next (or previous) match of the field's text; opens the bar when it is empty.
    void findAgain(bool backward);
    // Shown by open() until dismiss().
    bool isOpen() const { return !isHidden(); }

    QLineEdit* const field;
    QLabel* const result;
    QToolButton* const previous;
    QToolButton* const next;
    QToolButton* const closeButton;

signals:
    void openChanged(bool open);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void handleFieldTextEdited(const QString& text);
    void handlePaneFindTextFinished(int activeMatch, int numberOfMatches);
    void place();

    BrowserPane* const pane_;
};
