/*
 * Builds a find strip that lies over the top of a pane's widget and drives the pane's find calls
 * from it. Edits in the field search from the first match, while Enter, Shift+Enter and the arrow
 * buttons step through findAgain. The pane's find-finished answer fills in the match count.
 * place() sizes the strip to the widget's width and reserves that height at the page top; dismiss
 * gives the room back and stops the search. Event filters on the field and on the pane's widget
 * catch Enter and resizes.
 */
#include "platform/findbar.h"

#include "platform/browserpane.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace {

// The tooltip and the accessible name share one text; StrongFocus lets the button take focus both
// by Tab and by click.
QToolButton* button(const QString& text, const QString& accessibleName, QWidget* parent)
{
    auto* b = new QToolButton(parent);
    b->setText(text);
    b->setToolTip(accessibleName);
    b->setAccessibleName(accessibleName);
    b->setFocusPolicy(Qt::StrongFocus);
    b->setAutoRaise(true);
    return b;
}

bool isEnter(const QKeyEvent* key)
{
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}

}

// The bar is a child of the pane's widget with no layout placing it, so its geometry comes only
// from place().
FindBar::FindBar(BrowserPane* pane)
    : QFrame(pane->widget()), field(new QLineEdit(this)), result(new QLabel(this)),
      previous(button(QStringLiteral("\u25B2"), QStringLiteral("Previous match"), this)),
      next(button(QStringLiteral("\u25BC"), QStringLiteral("Next match"), this)),
      closeButton(button(QStringLiteral("\u2715"), QStringLiteral("Close find bar"), this)),
      pane_(pane)
{
    setObjectName(pane->objectName() + QStringLiteral("FindBar"));
    setAccessibleName(QStringLiteral("Find in page"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    field->setObjectName(QStringLiteral("findField"));
    field->setAccessibleName(QStringLiteral("Find in page"));
    field->setPlaceholderText(QStringLiteral("Find in page"));
    field->setClearButtonEnabled(false);
    field->setMinimumWidth(180);
    result->setObjectName(QStringLiteral("findResult"));
    // No accessible name of its own: a screen reader reads the count itself.
    result->setAccessibleDescription(QStringLiteral("Matches"));
    // Sized for a three-digit count, so the bar does not widen as the count grows up to "888 of
    // 888".
    result->setMinimumWidth(result->fontMetrics().horizontalAdvance(QStringLiteral("888 of 888")));
    previous->setObjectName(QStringLiteral("findPrevious"));
    next->setObjectName(QStringLiteral("findNext"));
    closeButton->setObjectName(QStringLiteral("findClose"));

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 2, 2);
    layout->setSpacing(2);
    // The leading stretch pushes every control to the right end of the strip.
    layout->addStretch(1);
    layout->addWidget(field);
    layout->addWidget(result);
    layout->addWidget(previous);
    layout->addWidget(next);
    layout->addWidget(closeButton);
    setTabOrder(field, previous);
    setTabOrder(previous, next);
    setTabOrder(next, closeButton);
    // Starts hidden, so the first open() emits openChanged(true).
    hide();

    connect(field, &QLineEdit::textEdited, this, &FindBar::handleFieldTextEdited);
    connect(previous, &QToolButton::clicked, this, [this] { findAgain(true); });
    connect(next, &QToolButton::clicked, this, [this] { findAgain(false); });
    connect(closeButton, &QToolButton::clicked, this, &FindBar::dismiss);
    connect(pane_, &BrowserPane::findTextFinished, this, &FindBar::handlePaneFindTextFinished);
    field->installEventFilter(this);
    // Watching the pane's widget lets the strip follow that widget's resizes while it shows.
    pane->widget()->installEventFilter(this);
}

void FindBar::open()
{
    // Read before show(), so openChanged fires only on the change from hidden to shown; opening
    // again only refocuses the field and reselects its text.
    const bool wasOpen = isOpen();
    show();
    place();
    raise();
    field->setFocus(Qt::ShortcutFocusReason);
    field->selectAll();
    if (!wasOpen)
        emit openChanged(true);
}

void FindBar::dismiss()
{
    if (isHidden())
        return;
    // Checked before hide(), which moves the focus away from the bar's children.
    const bool hadFocus = isAncestorOf(QApplication::focusWidget());
    hide();
    pane_->reservePageTop(0);
    pane_->stopFinding();
    result->clear();
    if (hadFocus)
        pane_->widget()->setFocus(Qt::OtherFocusReason);
    emit openChanged(false);
}

void FindBar::findAgain(bool backward)
{
    // With nothing to search for, the keys and buttons open the bar instead, so the user can type
    // a text.
    if (isHidden() || field->text().isEmpty()) {
        open();
        return;
    }
    pane_->findText(field->text(), backward);
}

void FindBar::handleFieldTextEdited(const QString& text)
{
    // An emptied field clears the highlight and the count instead of searching for the empty text.
    if (text.isEmpty()) {
        pane_->stopFinding();
        result->clear();
        return;
    }
    pane_->findText(text, false);
}

void FindBar::handlePaneFindTextFinished(int activeMatch, int numberOfMatches)
{
    // Answers that arrive after dismiss, or after the field was cleared, would otherwise refill
    // the count.
    if (isHidden() || field->text().isEmpty())
        return;
    result->setText(numberOfMatches > 0
                        ? QStringLiteral("%1 of %2").arg(activeMatch).arg(numberOfMatches)
                        : QStringLiteral("No matches"));
    // The new count may change the bar's height hint, so the strip and the reserved room are
    // placed again.
    place();
}

void FindBar::place()
{
    // The reserved page top and the bar's own height both come from this one sizeHint, so they
    // always match.
    const int height = sizeHint().height();
    setGeometry(0, 0, parentWidget()->width(), height);
    pane_->reservePageTop(height);
}

bool FindBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible())
        place();
    if (watched == field && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (isEnter(key)) {
            // Shift+Enter searches backward; the key is consumed, so the field never handles it
            // itself.
            findAgain(key->modifiers() & Qt::ShiftModifier);
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

void FindBar::keyPressEvent(QKeyEvent* event)
{
    // Esc pressed on the bar, or passed up unhandled from one of its children, dismisses the bar.
    if (event->key() == Qt::Key_Escape) {
        dismiss();
        return;
    }
    QFrame::keyPressEvent(event);
}
