#pragma once
// The environment variables the program changes for itself (for the web engine and Qt's
// rendering), with the values the user had, so that the programs it starts (the
// desktop's opener) get the user's environment back.
#include <QByteArray>
#include <QProcessEnvironment>

namespace programenv {

// Sets the variable for this program, remembering the user's value (or that there was none).
void set(const char* name, const QByteArray& value);

// The environment with every variable the program still holds at its own value put
// back as the user had it: restored, or removed when the user had not set it.
QProcessEnvironment userEnvironment(
    QProcessEnvironment current = QProcessEnvironment::systemEnvironment());

}
