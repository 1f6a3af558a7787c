/*
 * Forwards each open to the wrapped opener inside EndSignals::withUsersSignals and returns the
 * opener's result.
 */
#include "shell/usershellopen.h"

#include "shell/endsignals.h"

bool UserShellOpen::open(const QString& path)
{
    bool opened = false;
    EndSignals::withUsersSignals([&] { opened = opener_.open(path); });
    return opened;
}
