#pragma once
// The "Set Homepage" dialog: edits the site-browser homepage file. A top-level
// window with no owner, so it outlives the main window; unloading it (Set Homepage
// the close box or Esc) clears it, and the next showing reads the file afresh.
#include "core/status.h"

#include <QString>
#include <QWidget>

#include <functional>

class QCloseEvent;
class QLabel;
class QLineEdit;
class QPushButton;

class setHomepageForm : public QWidget {
    Q_OBJECT
public:
    using ErrorSink = std::function<void(const QString& title, const QString& text)>;

    // Without a showError, a failed save is shown in a warning box over the dialog.
    explicit setHomepageForm(QString stateFolder, ErrorSink showError = {},
                             QWidget* parent = nullptr);

    void Form_Load();
    void loadHomepage();
    void Command1_Click();

    // This window's copies of the file routines: the read copy gives the empty
    // text on failure, the write copy hands the failure back.
    QString ReadTextFileContents(const QString& file);
    Status WriteTextFileContents(const QString& text, const QString& filename,
                                 bool appendMode = false);

    // An open dialog is only brought forward; its field is not read again.
    void showModeless();
    void unload();

    QLabel* const Label1;
    QLineEdit* const setHomepageTextField;
    QLabel* const Label2;
    QPushButton* const Command1;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QString homepageFile() const;
    void clearFields();
    void fitLabels();

    const QString stateFolder_;
    ErrorSink showError_;
};

// The Tools menu's "&Set site browser homepage".
void mnuSetHomepage_Click(setHomepageForm& form);
