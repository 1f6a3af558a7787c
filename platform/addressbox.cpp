#include "platform/addressbox.h"

#include <QKeyEvent>
#include <QLineEdit>

#include <limits>

AddressBox::AddressBox(QWidget* parent) : QComboBox(parent)
{
    setEditable(true);
    setCompleter(nullptr);
    setDuplicatesEnabled(true);
    setInsertPolicy(QComboBox::NoInsert);
    setMaxCount(std::numeric_limits<int>::max());
    // Addresses may be long (data: addresses, long queries): no 32,767 cap.
    lineEdit()->setMaxLength(std::numeric_limits<int>::max());
    // Typed keys reach the combo box itself, which hands them to its line edit without
    // passing any filter of the line edit: the Enter key is caught here.
    installEventFilter(this);
}

void AddressBox::appendItem(const QString& item)
{
    const QString shown = currentText();
    const bool blocked = blockSignals(true);
    addItem(item);
    if (currentText() != shown)
        setEditText(shown);
    blockSignals(blocked);
}

bool AddressBox::eventFilter(QObject* watched, QEvent* event)
{
    // Esc is the box's own key (its handlers see it), before any key of the window.
    if (watched == this && event->type() == QEvent::ShortcutOverride
        && static_cast<QKeyEvent*>(event)->keyCombination() == QKeyCombination(Qt::Key_Escape)) {
        event->accept();
        return true;
    }
    if (watched == this && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        int code = 0;
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            code = 13;
        else if (!key->text().isEmpty())
            code = key->text().at(0).unicode();
        if (code != 0) {
            emit KeyPress(code);
            if (code == 0)
                return true;  // a handler swallowed the key
        }
    }
    return QComboBox::eventFilter(watched, event);
}
