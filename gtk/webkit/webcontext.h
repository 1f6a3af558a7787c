#pragma once
// The engine's one web context, which every pane's view is made on: its website data (the
// service's login cookie among it) in the profile folder, the settings every view shares,
// and the one download router. Made once, after GTK started, and kept until every pane let
// go of its view.
#include <QObject>
#include <QString>

typedef struct _WebKitSettings WebKitSettings;
typedef struct _WebKitWebContext WebKitWebContext;
typedef struct _WebKitWebsiteDataManager WebKitWebsiteDataManager;
class DownloadRouter;

class WebContext : public QObject {
    Q_OBJECT
public:
    explicit WebContext(const QString& profilePath, QObject* parent = nullptr);
    ~WebContext() override;

    WebKitWebContext* context() const { return context_; }
    WebKitWebsiteDataManager* dataManager() const { return dataManager_; }
    WebKitSettings* settings() const { return settings_; }
    DownloadRouter* downloads() const { return downloads_; }

private:
    WebKitWebsiteDataManager* dataManager_ = nullptr;
    WebKitWebContext* context_ = nullptr;
    WebKitSettings* settings_ = nullptr;
    DownloadRouter* downloads_ = nullptr;
};
