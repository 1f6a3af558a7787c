#include "webkit/webcontext.h"

#include "webkit/downloadrouter.h"

#include <QDir>
#include <QFile>

#include <webkit2/webkit2.h>

WebContext::WebContext(const QString& profilePath, QObject* parent) : QObject(parent)
{
    const QDir root(profilePath);
    const QByteArray data = QFile::encodeName(root.filePath(QStringLiteral("data")));
    const QByteArray cache = QFile::encodeName(root.filePath(QStringLiteral("cache")));
    dataManager_ =
        webkit_website_data_manager_new("base-data-directory", data.constData(),
                                        "base-cache-directory", cache.constData(), nullptr);
    context_ = webkit_web_context_new_with_website_data_manager(dataManager_);
    settings_ = webkit_settings_new();
    downloads_ = new DownloadRouter(context_, this);
}

WebContext::~WebContext()
{
    delete downloads_;
    g_clear_object(&settings_);
    g_clear_object(&context_);
    g_clear_object(&dataManager_);
}
