#pragma once
// The "Save Password" dialog: the one writer of the credentials file. A top-level window
// with no owner; unloading it (Save, Cancel, the close box, Esc, Exit) hides it and
// discards its fields, so the next showing runs Form_Load afresh.
#include "core/status.h"

#include <QObject>
#include <QString>

#include <functional>

#include <gtk/gtk.h>

class Form1 : public QObject {
    Q_OBJECT
public:
    using Yield = std::function<void()>;
    using ShowError = std::function<void(const QString& title, const QString& text)>;

    // An empty yield processes pending events; an empty showError opens a warning over the
    // dialog without waiting for it.
    explicit Form1(QString stateFolder, Yield yield = {}, ShowError showError = {},
                   QObject* parent = nullptr);
    ~Form1() override;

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
    bool isVisible() const;
    GtkWindow* window() const { return GTK_WINDOW(window_); }

    GtkWidget* const save;
    GtkWidget* const userTxt;
    GtkWidget* const passTxt;
    GtkWidget* const cancel;
    GtkWidget* const Label1;
    GtkWidget* const Label2;
    GtkWidget* const Label3;

Q_SIGNALS:
    // The open window closed; when it was the last window, the run may end.
    void unloaded();

private:
    void wireEvents();
    void handleClose();
    QString credentialsPath() const;
    Status writeCredentials(const QString& text, const QString& path);
    void discardFields();
    void showSaveError(const QString& text);

    GtkWidget* const window_;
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
