#pragma once
// The two dialogs exist at most once each and are created on first use: calling one of their
// methods creates the object without showing its window. They are top-level windows with no
// owner, so they outlive the main window's closing.
#include <QObject>
#include <QString>

#include <memory>

class Form1;
class setHomepageForm;

class DialogWindows : public QObject {
    Q_OBJECT
public:
    // The dialogs' files live in the state folder.
    explicit DialogWindows(QString stateFolder, QObject* parent = nullptr);
    ~DialogWindows() override;

    Form1& form1();
    Form1* form1IfCreated() const { return form1_.get(); }
    setHomepageForm& homepageForm();
    setHomepageForm* homepageFormIfCreated() const { return homepage_.get(); }

    // Whether either dialog shows.
    bool anyVisible() const;
    // Unloads both, as their close boxes do.
    void unloadAll();

Q_SIGNALS:
    // One of them closed.
    void unloaded();

private:
    QString stateFolder_;
    std::unique_ptr<Form1> form1_;
    std::unique_ptr<setHomepageForm> homepage_;
};
