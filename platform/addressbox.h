#pragma once
// The address box: an editable text line with a drop-down list that only the
// program appends to. No completion, duplicates kept, and Enter reported with the
// text as typed, before the combo box itself handles the key. Esc stays the box's own
// key while it has the keyboard.
#include <QComboBox>

class AddressBox : public QComboBox {
    Q_OBJECT
public:
    explicit AddressBox(QWidget* parent = nullptr);

    QString text() const { return currentText(); }
    void setText(const QString& text) { setEditText(text); }
    // Appends to the end of the list without touching the text.
    void appendItem(const QString& item);

signals:
    // The character code of a typed key (13 for Enter); handlers may change it. The code
    // is passed out by reference: connect with Qt::DirectConnection only.
    void KeyPress(int& KeyAscii);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
