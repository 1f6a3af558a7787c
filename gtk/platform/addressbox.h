#pragma once
// The address box as the handlers see it: an editable text line with a drop-down list that
// only the program appends to. No completion, duplicates kept, and Enter reported with the
// text as typed.
#include <QObject>
#include <QString>
#include <QStringList>

class AddressBox : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~AddressBox() override = default;

    virtual QString text() const = 0;
    virtual void setText(const QString& text) = 0;
    // Appends to the end of the list without touching the text.
    virtual void appendItem(const QString& item) = 0;
    virtual QStringList items() const = 0;
    // Gives the box the keyboard with its whole text selected.
    virtual void focusWithTextSelected() = 0;
    // The user is editing the text: the box has the keyboard and the user changed the text
    // (typed, deleted, picked an entry) since the program last set it or Enter was pressed.
    // A page's address must not overwrite it then.
    virtual bool isBeingEdited() const = 0;

Q_SIGNALS:
    // The character code of a typed key (13 for Enter); handlers may change it. The code
    // is passed out by reference: connect with Qt::DirectConnection only.
    void KeyPress(int& KeyAscii);
};
