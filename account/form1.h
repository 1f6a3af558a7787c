#pragma once
// The "Save Password" dialog: the one writer of the credentials file. A top-level
// window with no owner; unloading it (Save, Cancel, the close box, Exit) hides it and
// discards its fields, so the next showing runs Form_Load afresh.
#include "core/status.h"

#include <QIcon>
#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

class Form1 : public QWidget {
    Q_OBJECT
public:
    using Yield = std::function<void()>;
    using ShowError = std::function<void(const QString& title, const QString& text)>;

    // An empty yield processes pending events; an empty showError opens a message box
    // over the dialog without waiting for it.
    explicit Form1(QString stateFolder, Yield yield = {}, ShowError showError = {},
                   const QIcon& icon = QIcon());

    void Form_Load();
    void loadPass();
    void save_Click();
    void cancel_Click();

    QString EncryptDecrypt(const QString& str, int key);
    QString ReadTextFileContents(const QString& file);
    Status WriteTextFileContents(const QString& text, const QString& filename,
                                 bool appendMode = false);

    // Loads and shows the dialog; when it is already open it is only brought forward.
    void showModeless();
    void unload();

    QPushButton* const save;
    QLineEdit* const userTxt;
    QLineEdit* const passTxt;
    QPushButton* const cancel;
    QLabel* const Label1;
    QLabel* const Label2;
    QLabel* const Label3;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QString credentialsPath() const;
    Status writeCredentials(const QString& text, const QString& path);
    void discardFields();
    void showSaveError(const QString& text);

    const QString stateFolder_;
    Yield yield_;
    ShowError showError_;
    // Bumped by every unload: a load or save that yielded across an unload drops its result.
    quint64 generation_ = 0;
    // Bumped by every save: of saves that overlap during a yield only the newest writes.
    quint64 saveTicket_ = 0;
    bool loading_ = false;
};

// The handler of the Tools menu's hidden "Store password" item.
void mnuTalvernPassword_Click(Form1& form);
