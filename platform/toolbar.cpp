#include "platform/toolbar.h"

#include "platform/twips.h"

#include <QAction>
#include <QLayout>
#include <QToolButton>

namespace {
const char* const kKeyProperty = "buttonKey";

// The caption as shown under the picture: "&&" stays one "&", a single "&" goes.
QString shownCaption(const QString& caption)
{
    QString out;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == QLatin1Char('&') && i + 1 < caption.size()) {
            ++i;
        }
        out += caption[i];
    }
    return out;
}
}

Toolbar::Toolbar(int buttonWidthTwips, int heightTwips, QWidget* parent)
    : QToolBar(parent),
      buttonWidth_(twips::toPixels(buttonWidthTwips)),
      buttonHeight_(twips::toPixels(heightTwips))
{
    setMovable(false);
    setFloatable(false);
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    setIconSize(QSize(16, 16));
    setContentsMargins(0, 0, 0, 0);
    layout()->setContentsMargins(0, 0, 0, 0);
    layout()->setSpacing(0);
    connect(this, &QToolBar::actionTriggered, this, &Toolbar::handleActionTriggered);
}

void Toolbar::addButton(const QString& key, const QString& caption, const QIcon& picture,
                        const QString& toolTip)
{
    auto* action = new QAction(picture, caption, this);
    action->setIconText(shownCaption(caption));
    action->setToolTip(toolTip);
    action->setProperty(kKeyProperty, key);
    action->setObjectName(key);
    addAction(action);
    if (auto* button = qobject_cast<QToolButton*>(widgetForAction(action))) {
        button->setFixedSize(buttonWidth_, buttonHeight_);
        button->setObjectName(objectName() + QLatin1Char('.') + key);
        button->setAccessibleName(shownCaption(caption));
        button->setFocusPolicy(Qt::TabFocus);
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

QAction* Toolbar::buttonAction(const QString& key) const
{
    for (QAction* a : actions())
        if (!a->isSeparator() && a->property(kKeyProperty).toString() == key)
            return a;
    return nullptr;
}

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
