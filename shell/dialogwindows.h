#pragma once
// The two dialogs exist at most once each and are created on first use: calling one
// of their methods creates the object without showing its window. They are top-level
// windows with no owner, so they outlive the main window's closing.
#include <QIcon>
#include <QString>
#include <memory>

class Form1;
class setHomepageForm;

class DialogWindows {
public:
    // The dialogs' files live in the state folder.
    DialogWindows(QString stateFolder, QIcon form1Icon);
    ~DialogWindows();

    Form1& form1();
    Form1* form1IfCreated() const { return form1_.get(); }
    setHomepageForm& homepageForm();
    setHomepageForm* homepageFormIfCreated() const { return homepage_.get(); }

private:
    QString stateFolder_;
    QIcon form1Icon_;
    std::unique_ptr<Form1> form1_;
    std::unique_ptr<setHomepageForm> homepage_;
};
