#pragma once
// What the engine is, and the choices the program makes for it before the first web view:
// its reports, and how it draws on this machine.
#include <QString>

// A plain start prints nothing of the program's own: its categories (corvalent.*) log
// warnings only, unless a user's QT_LOGGING_RULES (or QT_LOGGING_CONF) turns more on. The
// engine writes nothing of its pages (console messages stay in the page: see the web
// context's settings). Call before the application object exists.
void quietStartupReports();

// The engine and the version running, for --version and Help -> About: "WebKitGTK 2.50.6".
// The library installed decides, not the one the program was built against: an upgrade
// brings the engine's fixes without a rebuild.
QString engineVersionText();

// Whether the engine may draw with the GPU: not without a GPU's render node under
// driDirectory, where the only GL is Mesa's software rasteriser, which costs memory and
// time for nothing (see webkit/webcontext.cpp). Where a GPU exists the engine's own policy
// stays.
bool hasRenderNode(const QString& driDirectory = QStringLiteral("/dev/dri"));
