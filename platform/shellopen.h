#pragma once
// The desktop shell's "open": hands a local file to the program the desktop
// associates with it. The result is the shell's answer; callers may ignore it.
#include <QString>

class ShellOpen {
public:
    virtual ~ShellOpen() = default;
    virtual bool open(const QString& path) = 0;
};

class DesktopShellOpen : public ShellOpen {
public:
    bool open(const QString& path) override;
};
