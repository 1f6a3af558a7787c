#include "webkit/webcontext.h"
#include "webkit/logging.h"

#include "core/privatefolder.h"
#include "webkit/downloadrouter.h"
#include "webkit/enginesetup.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTimer>

#include <memory>

#include <webkit2/webkit2.h>

namespace {

// The engine's settings are the same for every view. Each safety setting is set even where
// the engine's default is the same already, so a change of default cannot weaken it.
WebKitSettings* makeSettings()
{
    WebKitSettings* settings = webkit_settings_new();
    // As in other browsers: a local page (a saved download) reads no other local file.
    webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
    webkit_settings_set_allow_universal_access_from_file_urls(settings, FALSE);
    // Windows only from the user's click or key (webkit/pagepolicy.h).
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    // A page writes nothing to the terminal.
    webkit_settings_set_enable_write_console_messages_to_stdout(settings, FALSE);
    // Without a GPU every frame would go through Mesa's software OpenGL: drawing in software
    // without it took 157 MiB instead of 222 for two views here, no slower, as much as turning
    // the DMA-BUF renderer off by the environment saves. With a GPU the engine's own policy
    // stays: "never" would take the GPU from scrolling, animations and WebGL.
    if (!hasRenderNode())
        webkit_settings_set_hardware_acceleration_policy(settings,
                                                         WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    return settings;
}

// A page opened from disk reaches no web address, by script or by markup: no request,
// image, frame or socket. A link in it, once clicked, still goes to the web, and the page's
// own files still load.
constexpr char kLocalPageRules[] = R"([
  {"trigger": {"url-filter": "^https?://", "if-top-url": ["^file:"],
               "resource-type": ["image", "style-sheet", "script", "font", "raw", "svg-document",
                                 "media", "popup", "ping", "fetch", "websocket", "other"]},
   "action": {"type": "block"}},
  {"trigger": {"url-filter": "^wss?://", "if-top-url": ["^file:"]},
   "action": {"type": "block"}},
  {"trigger": {"url-filter": "^https?://", "if-top-url": ["^file:"],
               "resource-type": ["document"], "load-context": ["child-frame"]},
   "action": {"type": "block"}}
])";

}

WebContext::WebContext(const QString& profilePath, QObject* parent) : QObject(parent)
{
    // The profile holds the service's login cookie: private to the user before the engine
    // opens it, whatever modes the engine would give its own folders.
    if (const Status made = makePrivateFolder(profilePath); !made)
        qCWarning(lcWebKit) << "the profile folder could not be made private:" << made.failure();
    const QDir root(profilePath);
    const QByteArray data = QFile::encodeName(root.filePath(QStringLiteral("data")));
    const QByteArray cache = QFile::encodeName(root.filePath(QStringLiteral("cache")));
    dataManager_ =
        webkit_website_data_manager_new("base-data-directory", data.constData(),
                                        "base-cache-directory", cache.constData(), nullptr);
    // Cookies go to disk as they change, one SQLite transaction each: nothing waits for the
    // end of the program, however it ends.
    WebKitCookieManager* cookies = webkit_website_data_manager_get_cookie_manager(dataManager_);
    webkit_cookie_manager_set_persistent_storage(
        cookies, QFile::encodeName(root.filePath(QStringLiteral("cookies.sqlite"))).constData(),
        WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    g_signal_connect_swapped(cookies, "changed", G_CALLBACK(+[](WebContext* self) {
                                 self->onCookiesChanged();
                             }),
                             this);
    // Passwords typed into the credentials prompt last for the run, never in a keyring.
    webkit_website_data_manager_set_persistent_credential_storage_enabled(dataManager_, FALSE);
    webkit_website_data_manager_set_tls_errors_policy(dataManager_, WEBKIT_TLS_ERRORS_POLICY_FAIL);

    context_ = webkit_web_context_new_with_website_data_manager(dataManager_);
    // Web processes run inside bubblewrap, for root too (bubblewrap works as root): set
    // before the first web process starts.
    webkit_web_context_set_sandbox_enabled(context_, TRUE);
    settings_ = makeSettings();
    contentManager_ = webkit_user_content_manager_new();
    compileContentRules(root.filePath(QStringLiteral("content-rules")));
    downloads_ = new DownloadRouter(context_, this);
}

void WebContext::compileContentRules(const QString& storePath)
{
    WebKitUserContentFilterStore* store =
        webkit_user_content_filter_store_new(QFile::encodeName(storePath).constData());
    GBytes* rules = g_bytes_new_static(kLocalPageRules, sizeof kLocalPageRules - 1);
    webkit_user_content_filter_store_save(
        store, "local-pages", rules, nullptr,
        +[](GObject* source, GAsyncResult* result, gpointer data) {
            std::unique_ptr<QPointer<WebContext>> context(static_cast<QPointer<WebContext>*>(data));
            GError* error = nullptr;
            WebKitUserContentFilter* filter = webkit_user_content_filter_store_save_finish(
                WEBKIT_USER_CONTENT_FILTER_STORE(source), result, &error);
            if (*context && filter)
                webkit_user_content_manager_add_filter((*context)->contentManager_, filter);
            if (filter) {
                webkit_user_content_filter_unref(filter);
            } else {
                // The engine refused the rules: pages from disk then do not load at all, as
                // without the rules they could reach the web. (A context that went first
                // takes its folder with it, and needs no rules.)
                if (*context) {
                    (*context)->contentRulesFailed_ = true;
                    qCWarning(lcWebKit) << "the rules for pages opened from disk could not be "
                                           "made, so no page from disk opens:"
                                        << error->message;
                }
                g_error_free(error);
            }
            if (*context) {
                (*context)->contentRulesReady_ = true;
                Q_EMIT(*context)->contentRulesReadied();
            }
        },
        new QPointer<WebContext>(this));
    g_bytes_unref(rules);
    g_object_unref(store);
}

// A burst of changes (a page setting several cookies) is answered once, when the event loop
// is next idle.
void WebContext::onCookiesChanged()
{
    if (sessionCookiesDue_)
        return;
    sessionCookiesDue_ = true;
    QTimer::singleShot(0, this, [this] {
        sessionCookiesDue_ = false;
        keepSessionCookies();
    });
}

// A call to the cookie manager holds it until the call is over, and the manager must not
// outlive its data manager: each call holds the data manager too, and lets it go only once
// the call has let go of the manager, when the event loop is next idle.
struct CookieCall {
    QPointer<WebContext> context;
    WebKitWebsiteDataManager* data;

    explicit CookieCall(WebContext* owner)
        : context(owner), data(WEBKIT_WEBSITE_DATA_MANAGER(g_object_ref(owner->dataManager())))
    {
    }
    ~CookieCall()
    {
        g_idle_add(
            [](gpointer held) {
                g_object_unref(held);
                return G_SOURCE_REMOVE;
            },
            data);
    }
};

// The store writes only cookies that expire, so each session cookie is set again with the
// longest lifetime a browser gives a cookie. Setting it again reports a change once more,
// which then finds no session cookie left.
void WebContext::keepSessionCookies()
{
    WebKitCookieManager* cookies = webkit_website_data_manager_get_cookie_manager(dataManager_);
    webkit_cookie_manager_get_all_cookies(
        cookies, nullptr,
        +[](GObject* source, GAsyncResult* result, gpointer data) {
            std::unique_ptr<CookieCall> call(static_cast<CookieCall*>(data));
            auto* manager = WEBKIT_COOKIE_MANAGER(source);
            GError* error = nullptr;
            GList* all = webkit_cookie_manager_get_all_cookies_finish(manager, result, &error);
            if (error) {
                qCWarning(lcWebKit) << "the cookies could not be read:" << error->message;
                g_error_free(error);
                return;
            }
            constexpr int kKeepSeconds = 400 * 24 * 60 * 60;
            for (GList* item = all; item && call->context; item = item->next) {
                auto* cookie = static_cast<SoupCookie*>(item->data);
                if (soup_cookie_get_expires(cookie))
                    continue;
                SoupCookie* kept = soup_cookie_copy(cookie);
                soup_cookie_set_max_age(kept, kKeepSeconds);
                webkit_cookie_manager_add_cookie(
                    manager, kept, nullptr,
                    +[](GObject* source, GAsyncResult* result, gpointer data) {
                        std::unique_ptr<CookieCall> call(static_cast<CookieCall*>(data));
                        GError* error = nullptr;
                        if (!webkit_cookie_manager_add_cookie_finish(WEBKIT_COOKIE_MANAGER(source),
                                                                     result, &error)) {
                            qCWarning(lcWebKit) << "a session cookie could not be kept:"
                                                << error->message;
                            g_error_free(error);
                        }
                    },
                    new CookieCall(call->context));
                soup_cookie_free(kept);
            }
            g_list_free_full(all, reinterpret_cast<GDestroyNotify>(soup_cookie_free));
        },
        new CookieCall(this));
}

WebContext::~WebContext()
{
    g_signal_handlers_disconnect_by_data(webkit_website_data_manager_get_cookie_manager(dataManager_),
                                         this);
    delete downloads_;
    g_clear_object(&contentManager_);
    g_clear_object(&settings_);
    g_clear_object(&context_);
    g_clear_object(&dataManager_);
}
