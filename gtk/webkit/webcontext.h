#pragma once
// The engine's one web context, which every pane's view is made on: its website data (the
// service's login cookie among it) in the profile folder, which is made private (0700)
// first, the settings every view shares, the web processes' sandbox, and the one download
// router. Made once, after GTK started, and kept until every pane let go of its view.
//
// Cookies are on disk from the moment they are set. A site's session cookies (the service's
// login session may be one) are kept between runs too, as the program always has: each gets
// a far expiry as soon as the cookie store reports it.
#include <QObject>
#include <QString>

typedef struct _WebKitCookieManager WebKitCookieManager;
typedef struct _WebKitSettings WebKitSettings;
typedef struct _WebKitUserContentManager WebKitUserContentManager;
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
    // The content rules every view follows: pages opened from disk reach no web address.
    WebKitUserContentManager* contentManager() const { return contentManager_; }
    DownloadRouter* downloads() const { return downloads_; }
    // The content rules are compiled, a moment after the context is made: until then no page
    // from disk may load (webkit/webkitpane.h waits for it). If the engine refused them, no
    // page from disk loads at all.
    bool contentRulesReady() const { return contentRulesReady_; }
    bool contentRulesFailed() const { return contentRulesFailed_; }

Q_SIGNALS:
    void contentRulesReadied();

private:
    void compileContentRules(const QString& storePath);
    void onCookiesChanged();
    void keepSessionCookies();

    WebKitWebsiteDataManager* dataManager_ = nullptr;
    WebKitWebContext* context_ = nullptr;
    WebKitSettings* settings_ = nullptr;
    WebKitUserContentManager* contentManager_ = nullptr;
    DownloadRouter* downloads_ = nullptr;
    bool contentRulesReady_ = false;
    bool contentRulesFailed_ = false;
    bool sessionCookiesDue_ = false;
};
