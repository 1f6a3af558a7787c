#pragma once
// The "Set Homepage" dialog: edits the site-browser homepage file. A top-level window
// with no owner, so it outlives the main window; unloading it (Set Homepage, the close
// box or Esc) clears it, and the next showing reads the file afresh.
#include "core/status.h"

#include <QObject>
#include <QString>

#include <functional>

#include <gtk/gtk.h>

class setHomepageForm : public QObject {
    Q_OBJECT
public:
    using ErrorSink = std::function<void(const QString& title, const QString& text)>;

    // Without a showError, a failed save is shown in a warning over the dialog.
    explicit setHomepageForm(QString stateFolder, ErrorSink showError = {},
                             QObject* parent = nullptr);
    ~setHomepageForm() override;

    void Form_Load();
    void loadHomepage();
    void Command1_Click();

    // This window's copies of the file routines: the read copy gives the empty text on
    // failure, the write copy hands the failure back.
    QString ReadTextFileContents(const QString& file);
    Status WriteTextFileContents(const QString& text, const QString& filename,
                                 bool appendMode = false);

    // An open dialog is only brought forward; its field is not read again.
    void showModeless();
    void unload();
    bool isVisible() const;
    GtkWindow* window() const { return GTK_WINDOW(window_); }

    GtkWidget* const Label1;
    GtkWidget* const setHomepageTextField;
    GtkWidget* const Label2;
    GtkWidget* const Command1;

Q_SIGNALS:
    // The open window closed; when it was the last window, the run may end.
    void unloaded();

private:
    void wireEvents();
    void handleClose();
    QString homepageFile() const;
    void clearFields();

    GtkWidget* const window_;
    const QString stateFolder_;
    ErrorSink showError_;
};

// The Tools menu's "&Set site browser homepage".
void mnuSetHomepage_Click(setHomepageForm& form);
