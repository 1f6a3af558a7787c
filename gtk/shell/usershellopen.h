#pragma once
// The desktop's opener, started with the user's signals: the program keeps the session's
// signals blocked for the processes it starts (shell/endsignals.h), which the programs the
// desktop opens for the user must not inherit.
#include "platform/shellopen.h"

class UserShellOpen : public ShellOpen {
public:
    explicit UserShellOpen(ShellOpen& opener) : opener_(opener) {}
    bool open(const QString& path) override;

private:
    ShellOpen& opener_;
};
