#pragma once
// The desktop shell's "open": hands a local file to the program the desktop
// associates with it. The result is the shell's answer; callers may ignore it.
#include <QString>

class ShellOpen {
public:
    virtual ~ShellOpen() = default;
    virtual bool open(const QString& path) = 0;
};

// Starts the desktop's opener (xdg-open) with the user's environment: without what the
// program changed for itself, which is no business of the programs the desktop then starts.
class DesktopShellOpen : public ShellOpen {
public:
    explicit DesktopShellOpen(QString opener = QStringLiteral("xdg-open"));
    bool open(const QString& path) override;

private:
    QString opener_;
};
