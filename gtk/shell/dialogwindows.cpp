/*
 * Owns the two dialogs. Each is created on its first request with the state folder, and its
 * unloaded signal is forwarded as this object's own. The IfCreated accessors and the two queries
 * never create a dialog.
 */
#include "shell/dialogwindows.h"

#include "dialogs/form1.h"
#include "dialogs/sethomepageform.h"

DialogWindows::DialogWindows(QString stateFolder, QObject* parent)
    : QObject(parent), stateFolder_(std::move(stateFolder))
{}

DialogWindows::~DialogWindows() = default;

Form1& DialogWindows::form1()
{
    if (!form1_) {
        form1_ = std::make_unique<Form1>(stateFolder_);
        // The forwarding is connected once, when the dialog is made, so each close of either
        // dialog emits unloaded exactly once.
        connect(form1_.get(), &Form1::unloaded, this, &DialogWindows::unloaded);
    }
    return *form1_;
}

setHomepageForm& DialogWindows::homepageForm()
{
    if (!homepage_) {
        homepage_ = std::make_unique<setHomepageForm>(stateFolder_);
        connect(homepage_.get(), &setHomepageForm::unloaded, this, &DialogWindows::unloaded);
    }
    return *homepage_;
}

// A dialog not yet created counts as not showing, and this check never creates one.
bool DialogWindows::anyVisible() const
{
    return (form1_ && form1_->isVisible()) || (homepage_ && homepage_->isVisible());
}

void DialogWindows::unloadAll()
{
    // Only dialogs already created are unloaded; none is created just to be closed.
    if (form1_)
        form1_->unload();
    if (homepage_)
        homepage_->unload();
}
