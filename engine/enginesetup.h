#pragma once
// What Qt WebEngine needs before the application object exists, and the program's
// one persistent profile.
#include <sys/types.h>
#include <QString>

class QObject;
class QTextStream;
class QWebEngineProfile;

// A plain start prints nothing: Qt's and the engine's own reports are off unless a user's
// QT_LOGGING_RULES (or QT_LOGGING_CONF) turns them on again. Off: the engine's start-up
// report (qt.webenginecontext), the console messages of pages (js: any page could write to
// the terminal), and Qt's uncategorised warnings (default), which at start only say that
// there is no OpenGL where the program chose to draw without it. Critical messages and the
// program's own corvalent.* categories are left as they are. Call before the application
// object exists.
void quietStartupReports();

// As root the engine refuses to start inside its sandbox: add --no-sandbox to the
// engine's flags (keeping any already set) and say so on err. Other users: nothing.
// This function and chooseSceneGraph record what they change (core/programenvironment.h),
// so the programs the browser starts get the user's environment.
void prepareEngineEnvironment(uid_t uid, QTextStream* err);

// Without a render node the scene graph falls back to software rendering, unless the
// user chose a backend; Qt then opens no OpenGL context either, unless the user chose
// how it reaches OpenGL. Call before the application object exists.
void chooseSceneGraph(const QString& driDirectory = QStringLiteral("/dev/dri"));

// The persistent, named profile both panes share, with its download router; cookies,
// storage and cache live under storagePath, which is made private to the user (0700) first. Every
// page on it must be deleted before it, and it before the application object.
QWebEngineProfile* createProfile(const QString& storagePath, QObject* parent);
