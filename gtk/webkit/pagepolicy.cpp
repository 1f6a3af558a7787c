/*
 * Decides what a web view's navigations, new windows, certificate errors and authentication
 * challenges become. attach connects GObject signal handlers that call back into this object.
 * Response decisions go to DownloadRouter. New windows, and redirects away from the service's
 * site, become signals. Certificate and credential challenges are queued as Questions and asked
 * one at a time through EnginePrompts, each from a zero-delay timer. detach cancels the credential
 * requests still queued and disconnects every handler, and the destructor calls it.
 */
#include "webkit/pagepolicy.h"
#include "webkit/logging.h"

#include "core/sitedomain.h"
#include "webkit/downloadrouter.h"
#include "webkit/prompts.h"

#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <webkit2/webkit2.h>

// One challenge waiting for a prompt. It holds a reference to its subject, taken where it is made,
// and drops it when deleted.
struct PagePolicy::Question {
    enum class Kind { Certificate, Credentials } kind;
    QUrl url;
    // The certificate or the authentication request, held until the answer.
    GObject* subject;
    QString description;

    ~Question() { g_object_unref(subject); }
};

namespace {

QString certificateProblems(GTlsCertificateFlags errors)
{
    // Every flag that is set adds its phrase, in table order and joined by semicolons. UNKNOWN_CA
    // with EXPIRED gives two phrases; a set with none of these flags gives the generic phrase.
    static const QList<QPair<GTlsCertificateFlags, const char*>> kProblems = {
        {G_TLS_CERTIFICATE_UNKNOWN_CA, "it is not signed by an authority this computer knows"},
        {G_TLS_CERTIFICATE_BAD_IDENTITY, "it was made for another site"},
        {G_TLS_CERTIFICATE_NOT_ACTIVATED, "it is not valid yet"},
        {G_TLS_CERTIFICATE_EXPIRED, "it has expired"},
        {G_TLS_CERTIFICATE_REVOKED, "it has been revoked"},
        {G_TLS_CERTIFICATE_INSECURE, "its algorithm is not safe"},
        {G_TLS_CERTIFICATE_GENERIC_ERROR, "it could not be checked"},
    };
    QStringList problems;
    for (const auto& [flag, text] : kProblems) {
        if (errors & flag)
            problems.append(PagePolicy::tr(text));
    }
    if (problems.isEmpty())
        problems.append(PagePolicy::tr("it could not be checked"));
    return problems.join(QStringLiteral("; "));
}

}

PagePolicy::PagePolicy(EnginePrompts* prompts, std::function<GtkWindow*()> promptParent,
                       QObject* parent)
    : QObject(parent), prompts_(prompts), promptParent_(std::move(promptParent))
{}

PagePolicy::~PagePolicy() { detach(); }

void PagePolicy::attach(WebKitWebView* view)
{
    detach();
    view_ = view;
    // Returning true tells the engine the decision was taken here; false leaves it to the engine's
    // default.
    g_signal_connect(view_, "decide-policy",
                     G_CALLBACK(+[](WebKitWebView*, WebKitPolicyDecision* decision,
                                    WebKitPolicyDecisionType type, gpointer policy) -> gboolean {
                         return static_cast<PagePolicy*>(policy)->handleViewDecidePolicy(decision,
                                                                                         type);
                     }),
                     this);
    // window.open() asks for its window here, without a policy decision first.
    g_signal_connect(view_, "create",
                     G_CALLBACK(+[](WebKitWebView*, WebKitNavigationAction* action,
                                    gpointer policy) -> GtkWidget* {
                         // No view is ever returned, so the engine opens none itself; only a
                         // window opened by a user gesture is passed on as windowRequested.
                         if (webkit_navigation_action_is_user_gesture(action))
                             Q_EMIT static_cast<PagePolicy*>(policy)->windowRequested(
                                 webkit_navigation_action_get_request(action));
                         else
                             qCInfo(lcWebKit) << "dropped a window the page opened by itself";
                         return nullptr;
                     }),
                     this);
    g_signal_connect(
        view_, "load-changed",
        G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent loadEvent, gpointer policy) {
            // A commit or a finished load ends the watch over a window's first page that
            // followWindowLoad starts.
            if (loadEvent == WEBKIT_LOAD_COMMITTED || loadEvent == WEBKIT_LOAD_FINISHED)
                static_cast<PagePolicy*>(policy)->followingWindow_ = false;
        }),
        this);
    // Returning true takes the error here and queues a question; false lets the load fail as
    // usual.
    g_signal_connect(view_, "load-failed-with-tls-errors",
                     G_CALLBACK(+[](WebKitWebView*, gchar* failingUri, GTlsCertificate* certificate,
                                    GTlsCertificateFlags errors, gpointer policy) -> gboolean {
                         return static_cast<PagePolicy*>(policy)->handleViewLoadFailedWithTlsErrors(
                             failingUri, certificate, errors);
                     }),
                     this);
    g_signal_connect(view_, "authenticate",
                     G_CALLBACK(+[](WebKitWebView*, WebKitAuthenticationRequest* request,
                                    gpointer policy) -> gboolean {
                         return static_cast<PagePolicy*>(policy)->handleViewAuthenticate(request);
                     }),
                     this);
}

void PagePolicy::detach()
{
    // Each credential request still queued is cancelled so that none is left unanswered;
    // certificate questions are only dropped.
    for (Question* question : std::as_const(questions_)) {
        if (question->kind == Question::Kind::Credentials)
            webkit_authentication_request_cancel(WEBKIT_AUTHENTICATION_REQUEST(question->subject));
        delete question;
    }
    questions_.clear();
    followingWindow_ = false;
    if (!view_)
        return;
    g_signal_handlers_disconnect_by_data(view_, this);
    view_ = nullptr;
}

void PagePolicy::setServiceHost(const QString& host)
{
    // An empty host clears the domain, and isServiceSite then answers false for every address.
    serviceDomain_ = host.isEmpty() ? QString() : registrableDomain(host);
}

bool PagePolicy::isServiceSite(const QUrl& url) const
{
    return !serviceDomain_.isEmpty() && isWithinDomain(url.host(), serviceDomain_);
}

void PagePolicy::followWindowLoad() { followingWindow_ = true; }

bool PagePolicy::handleViewDecidePolicy(WebKitPolicyDecision* decision, int type)
{
    // Every response decision goes to DownloadRouter::decideResponse, and its answer is returned.
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE)
        return DownloadRouter::decideResponse(decision, type);
    // Any other decision type keeps the engine's default.
    if (type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION
        && type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION)
        return false;
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    // The request gets a reference of its own, which keeps it alive through ignoring the decision
    // and through windowRequested's receivers; the reference is dropped once they return.
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        const bool byUser = webkit_navigation_action_is_user_gesture(action);
        g_object_ref(request);
        webkit_policy_decision_ignore(decision);
        if (byUser)
            Q_EMIT windowRequested(request);
        else
            qCInfo(lcWebKit) << "dropped a window the page opened by itself";
        g_object_unref(request);
        return true;
    }
    // Only a window's first page is watched, and only until it commits: nothing of a frame
    // loads before that.
    if (!followingWindow_ || !webkit_navigation_action_is_redirect(action)
        || isServiceSite(QUrl(QString::fromUtf8(webkit_uri_request_get_uri(request)))))
        return false;
    // Watching ends at the first redirect that leaves the service's site, so windowLeftSite fires
    // at most once per followWindowLoad.
    followingWindow_ = false;
    g_object_ref(request);
    webkit_policy_decision_ignore(decision);
    Q_EMIT windowLeftSite(request);
    g_object_unref(request);
    return true;
}

bool PagePolicy::handleViewLoadFailedWithTlsErrors(const char* failingUri,
                                                   GTlsCertificate* certificate, unsigned errors)
{
    const QUrl url(QString::fromUtf8(failingUri));
    // The account's password and site queries go to the service host, and its cookies may
    // go anywhere in its site: no exception there. The load fails with its error page.
    if (isServiceSite(url)) {
        qCInfo(lcWebKit) << "refused a certificate error within the service's site";
        return false;
    }
    // The pending signal goes out at once, while the prompt itself waits for askNext.
    Q_EMIT certificateQuestionPending();
    ask(new Question{Question::Kind::Certificate, url, G_OBJECT(g_object_ref(certificate)),
                     certificateProblems(GTlsCertificateFlags(errors))});
    return true;
}

bool PagePolicy::handleViewAuthenticate(WebKitAuthenticationRequest* request)
{
    // Password schemes go to a prompt. A client-certificate request is answered without one, and
    // any other scheme is cancelled. Every branch returns true, so the engine's own handling never
    // runs.
    switch (webkit_authentication_request_get_scheme(request)) {
        case WEBKIT_AUTHENTICATION_SCHEME_DEFAULT:
        case WEBKIT_AUTHENTICATION_SCHEME_HTTP_BASIC:
        case WEBKIT_AUTHENTICATION_SCHEME_HTTP_DIGEST:
        case WEBKIT_AUTHENTICATION_SCHEME_NTLM:
        case WEBKIT_AUTHENTICATION_SCHEME_NEGOTIATE:
            break;
        case WEBKIT_AUTHENTICATION_SCHEME_CLIENT_CERTIFICATE_REQUESTED:
            // A server that would take a certificate of the user's: the program has none to
            // give, and goes on without one.
            webkit_authentication_request_authenticate(request, nullptr);
            return true;
        default:
            webkit_authentication_request_cancel(request);
            return true;
    }
    // The prompt names the view's current address, not the challenge's host, as the asking site.
    ask(new Question{Question::Kind::Credentials,
                     QUrl(QString::fromUtf8(webkit_web_view_get_uri(view_))),
                     G_OBJECT(g_object_ref(request)), QString()});
    return true;
}

void PagePolicy::ask(Question* question)
{
    questions_.append(question);
    // A zero-delay timer lets the engine's signal return before a prompt's event loop starts;
    // askNext does nothing while another prompt is open.
    QTimer::singleShot(0, this, &PagePolicy::askNext);
}

// A prompt runs an event loop of its own: the policy may be detached, even deleted, before
// it answers.
void PagePolicy::askNext()
{
    if (asking_ || questions_.isEmpty())
        return;
    // The question is owned here and deleted on every return, even one made after this object is
    // gone.
    const std::unique_ptr<Question> question(questions_.takeFirst());
    const QPointer<PagePolicy> alive(this);
    asking_ = true;
    if (question->kind == Question::Kind::Certificate)
        askCertificate(*question);
    else
        askCredentials(*question);
    // If the object was deleted during the prompt, asking_ and the timer belong to it, so nothing
    // more is touched.
    if (!alive)
        return;
    asking_ = false;
    // One prompt at a time: the next question waits for a fresh pass through the event loop.
    if (!questions_.isEmpty())
        QTimer::singleShot(0, this, &PagePolicy::askNext);
}

void PagePolicy::askCertificate(const Question& question)
{
    const QPointer<PagePolicy> alive(this);
    const bool accepted =
        prompts_->askCertificateException(promptParent_(), question.url, question.description);
    // A view detached while the prompt was open gets no exception, and no answer signal goes out.
    if (!alive || !view_)
        return;
    // The exception goes into the view's web context, for this certificate on the URL's host only.
    if (accepted)
        webkit_web_context_allow_tls_certificate_for_host(webkit_web_view_get_context(view_),
                                                          G_TLS_CERTIFICATE(question.subject),
                                                          question.url.host().toUtf8().constData());
    Q_EMIT certificateAnswered(question.url, accepted, question.description);
}

void PagePolicy::askCredentials(const Question& question)
{
    auto* request = WEBKIT_AUTHENTICATION_REQUEST(question.subject);
    // proxyHost stays empty for a server's challenge. For a proxy it reads host, colon and port,
    // or the placeholder.
    QString proxyHost;
    if (webkit_authentication_request_is_for_proxy(request)) {
        // The engine may name no host for a proxy; the prompt must still say it is one.
        const QString host = QString::fromUtf8(webkit_authentication_request_get_host(request));
        proxyHost =
            host.isEmpty()
                ? tr("(proxy)")
                : host + u':' + QString::number(webkit_authentication_request_get_port(request));
    }
    QString user;
    QString password;
    if (!prompts_->askCredentials(
            promptParent_(), question.url,
            QString::fromUtf8(webkit_authentication_request_get_realm(request)), proxyHost, &user,
            &password)) {
        // On without a password: the site's own answer to that shows.
        webkit_authentication_request_authenticate(request, nullptr);
        return;
    }
    // Session persistence: the engine keeps the credential while the program runs and stores it
    // nowhere lasting.
    WebKitCredential* credential =
        webkit_credential_new(user.toUtf8().constData(), password.toUtf8().constData(),
                              WEBKIT_CREDENTIAL_PERSISTENCE_FOR_SESSION);
    webkit_authentication_request_authenticate(request, credential);
    webkit_credential_free(credential);
}
