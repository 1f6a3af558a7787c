#pragma once
// Sees every request of a page's frames before it goes (the engine asks on the UI thread)
// and passes on the top-level ones: the page's own navigations, and the downloads the page
// asks for by itself (a link to save, a script's download), which the engine fetches apart
// from the page's loads and reports only once the server has answered.
#include <QWebEngineUrlRequestInterceptor>

#include <functional>

class RequestWatch : public QWebEngineUrlRequestInterceptor {
    Q_OBJECT
public:
    using Seen = std::function<void(const QUrl& url)>;

    RequestWatch(Seen topLevelRequest, QObject* parent);
    void interceptRequest(QWebEngineUrlRequestInfo& info) override;

private:
    const Seen topLevelRequest_;
};
