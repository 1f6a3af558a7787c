/*
 * Builds a fixed, edge-to-edge toolbar whose buttons are actions tagged with a key property. Every
 * trigger goes through the toolbar's actionTriggered signal to handleActionTriggered, which emits
 * ButtonClick with the key: a mouse click, Enter on a focused button and click(key) all take this
 * path. Lookups by key scan actions() in order and skip separators, so keys(), buttonAction() and
 * buttons() agree on order. Button sizes come from the twips given to the constructor and are
 * applied in addButton.
 */
#include "platform/toolbar.h"

#include "platform/fittext.h"
#include "platform/twips.h"

#include <QAction>
#include <QKeyEvent>
#include <QLayout>
#include <QToolButton>

namespace {
// addButton stores each action's key under this property; keys(), buttonAction() and
// handleActionTriggered read it back.
const char* const kKeyProperty = "buttonKey";

// The caption as read out: "&&" stays one "&", a single "&" goes.
QString shownCaption(const QString& caption)
{
    QString out;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        // A "&" that is not the last character is dropped and the next character kept as is, so
        // "&&" gives "&" and "Sa&ve" gives "Save"; a trailing "&" has nothing after it and is
        // kept.
        if (caption[i] == QLatin1Char('&') && i + 1 < caption.size()) {
            ++i;
        }
        out += caption[i];
    }
    return out;
}

// The button's own text marks mnemonics with "&" as well: every "&" that stays in
// the shown caption is doubled, so no letter of it becomes an Alt shortcut.
QString buttonText(const QString& caption)
{
    // Example: "Sa&ve && Exit" shows as "Save & Exit" and becomes "Save && Exit" on the button,
    // drawn as one "&" with no mnemonic.
    return shownCaption(caption).replace(QLatin1Char('&'), QLatin1String("&&"));
}
}

// Twips are turned into pixels once here; every button added later gets these sizes.
Toolbar::Toolbar(int buttonWidthTwips, int heightTwips, QWidget* parent)
    : QToolBar(parent), buttonWidth_(twips::toPixels(buttonWidthTwips)),
      buttonHeight_(twips::toPixels(heightTwips))
{
    setMovable(false);
    setFloatable(false);
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    setIconSize(QSize(16, 16));
    setContentsMargins(0, 0, 0, 0);
    layout()->setContentsMargins(0, 0, 0, 0);
    layout()->setSpacing(0);
    // This one connection serves every button, so ButtonClick fires alike for mouse, keyboard and
    // click(key).
    connect(this, &QToolBar::actionTriggered, this, &Toolbar::handleActionTriggered);
}

void Toolbar::addButton(const QString& key, const QString& caption, const QIcon& picture,
                        const QString& toolTip)
{
    auto* action = new QAction(picture, caption, this);
    // The action's text keeps the raw caption, while the icon text shown under the picture gets
    // the escaped form.
    action->setIconText(buttonText(caption));
    action->setToolTip(toolTip);
    action->setProperty(kKeyProperty, key);
    action->setObjectName(key);
    addAction(action);
    // When the widget made for the action is not a tool button, sizing, naming and the Enter
    // handling are skipped.
    if (auto* button = qobject_cast<QToolButton*>(widgetForAction(action))) {
        button->setFixedSize(buttonWidth_, buttonHeight_);
        fitTextToWidth(button, shownCaption(caption), buttonWidth_ - 6);
        button->setObjectName(objectName() + QLatin1Char('.') + key);
        button->setAccessibleName(shownCaption(caption));
        button->setFocusPolicy(Qt::TabFocus);
        // The filter lets Enter press this button; see eventFilter.
        button->installEventFilter(this);
    }
}

void Toolbar::addSeparatorButton() { addSeparator(); }

QStringList Toolbar::keys() const
{
    QStringList out;
    for (QAction* a : actions())
        if (!a->isSeparator())
            out << a->property(kKeyProperty).toString();
    return out;
}

// The first matching key wins, so a repeated key reaches only its first button; null when no
// button has the key.
QAction* Toolbar::buttonAction(const QString& key) const
{
    for (QAction* a : actions())
        if (!a->isSeparator() && a->property(kKeyProperty).toString() == key)
            return a;
    return nullptr;
}

QList<QToolButton*> Toolbar::buttons() const
{
    QList<QToolButton*> out;
    for (QAction* a : actions())
        if (!a->isSeparator())
            if (auto* button = qobject_cast<QToolButton*>(widgetForAction(a)))
                out << button;
    return out;
}

// Triggering the action goes through actionTriggered, so ButtonClick is emitted as for a mouse
// click; false for an unknown key.
bool Toolbar::click(const QString& key)
{
    QAction* a = buttonAction(key);
    if (!a)
        return false;
    a->trigger();
    return true;
}

void Toolbar::handleActionTriggered(QAction* action)
{
    if (action && !action->isSeparator())
        emit ButtonClick(action->property(kKeyProperty).toString());
}

bool Toolbar::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // The keypad Enter arrives with KeypadModifier, which is masked off so both Enter keys
        // count, while Shift+Enter or Ctrl+Enter are passed on.
        const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        auto* button = qobject_cast<QToolButton*>(watched);
        // Auto-repeat is ignored, so holding Enter presses once; for a disabled button the key
        // goes on to the default handling.
        if (enter && plain && !key->isAutoRepeat() && button && button->isEnabled()) {
            button->click();
            return true;
        }
    }
    return QToolBar::eventFilter(watched, event);
}
