#pragma once
// The desktop shell for tests: remembers what it was asked to open.
#include "platform/shellopen.h"

#include <QStringList>

class FakeShell : public ShellOpen {
public:
    bool open(const QString& path) override
    {
        opened << path;
        return answer;
    }
    QStringList opened;
    bool answer = true;
};
