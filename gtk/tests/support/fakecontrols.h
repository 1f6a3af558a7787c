#pragma once
// The controls the handlers see, for the handlers' unit tests: each keeps its state as
// plain values and does what the interface promises, with no window behind it.
#include "platform/addressbox.h"
#include "platform/findbar.h"
#include "platform/tabstrip.h"

#include <QStringList>

// Two tabs unless told otherwise; tab 1 selected.
class FakeTabStrip : public TabStrip {
    Q_OBJECT
public:
    explicit FakeTabStrip(int count = 2, QObject* parent = nullptr)
        : TabStrip(parent), count_(count)
    {}

    int SelectedIndex() const override { return selected_; }
    bool selectTab(int index) override
    {
        if (index < 1 || index > count_)
            return false;
        selected_ = index;
        Q_EMIT Click();
        return true;
    }

private:
    int count_;
    int selected_ = 1;
};

class FakeAddressBox : public AddressBox {
    Q_OBJECT
public:
    using AddressBox::AddressBox;

    QString text() const override { return text_; }
    void setText(const QString& text) override { text_ = text; }
    void appendItem(const QString& item) override { items_ << item; }
    QStringList items() const override { return items_; }
    void focusWithTextSelected() override
    {
        hasKeyboard = true;
        textSelected = true;
    }
    bool isBeingEdited() const override { return beingEdited; }

    // A key typed in the box: KeyPress first, then the character goes in unless a handler
    // swallowed it (Enter and the other control codes type nothing). The code as the
    // handlers left it.
    int type(int code)
    {
        Q_EMIT KeyPress(code);
        if (code >= 0x20)
            text_ += QChar(code);
        return code;
    }

    bool hasKeyboard = false;
    bool textSelected = false;
    bool beingEdited = false;

private:
    QString text_;
    QStringList items_;
};

class FakeFindBar : public FindBar {
    Q_OBJECT
public:
    using FindBar::FindBar;

    void open() override
    {
        calls << QStringLiteral("open");
        setOpen(true);
    }
    void dismiss() override
    {
        calls << QStringLiteral("dismiss");
        setOpen(false);
    }
    void findAgain(bool backward) override
    {
        calls << (backward ? QStringLiteral("findAgain(backward)") : QStringLiteral("findAgain"));
        setOpen(true);
    }
    bool isOpen() const override { return open_; }

    void setOpen(bool open)
    {
        if (open == open_)
            return;
        open_ = open;
        Q_EMIT openChanged(open);
    }

    QStringList calls;

private:
    bool open_ = false;
};
