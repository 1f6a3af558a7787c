#include "shell/dialogwindows.h"

#include "account/form1.h"
#include "dialogs/sethomepageform.h"

DialogWindows::DialogWindows(QString appFolder, QIcon form1Icon)
    : appFolder_(std::move(appFolder)), form1Icon_(std::move(form1Icon))
{
}

DialogWindows::~DialogWindows() = default;

Form1& DialogWindows::form1()
{
    if (!form1_) {
        form1_ = std::make_unique<Form1>(appFolder_, Form1::Yield{}, Form1::ShowError{}, form1Icon_);
    }
    return *form1_;
}

setHomepageForm& DialogWindows::homepageForm()
{
    if (!homepage_)
        homepage_ = std::make_unique<setHomepageForm>(appFolder_);
    return *homepage_;
}
