/*
 * Creates each dialog on first request from the stored state folder (and the icon for Form1) and
 * keeps it in a unique_ptr, so every later call returns that same object.
 */
#include "shell/dialogwindows.h"

#include "account/form1.h"
#include "dialogs/sethomepageform.h"

DialogWindows::DialogWindows(QString stateFolder, QIcon form1Icon)
    : stateFolder_(std::move(stateFolder)), form1Icon_(std::move(form1Icon))
{}

DialogWindows::~DialogWindows() = default;

Form1& DialogWindows::form1()
{
    if (!form1_) {
        form1_ =
            std::make_unique<Form1>(stateFolder_, Form1::Yield{}, Form1::ShowError{}, form1Icon_);
    }
    return *form1_;
}

setHomepageForm& DialogWindows::homepageForm()
{
    if (!homepage_)
        homepage_ = std::make_unique<setHomepageForm>(stateFolder_);
    return *homepage_;
}
