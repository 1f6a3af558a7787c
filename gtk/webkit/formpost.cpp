#include "webkit/formpost.h"
#include "webkit/logging.h"

#include "core/codepage.h"

#include <QPointer>

#include <webkit2/webkit2.h>

namespace {

// The script world the form is built in: the page's own scripts cannot see into it.
constexpr char kWorld[] = "corvalent-post";
constexpr char kBlankHtml[] =
    "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body></body></html>";

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// As a form reads it: "+" is a space, %XX a byte, and a "%" without two hex digits stays.
QString decodeComponent(const QByteArray& text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            bytes.append(' ');
        } else if (c == '%' && i + 2 < text.size() && hexDigit(text[i + 1]) >= 0
                   && hexDigit(text[i + 2]) >= 0) {
            bytes.append(char(hexDigit(text[i + 1]) * 16 + hexDigit(text[i + 2])));
            i += 2;
        } else {
            bytes.append(c);
        }
    }
    return codepage::decode(bytes);
}

// A script string literal that holds any text: everything but ASCII letters and digits
// escaped, so nothing in it can end the literal.
QString scriptString(const QString& text)
{
    QString literal = QStringLiteral("'");
    for (const QChar c : text) {
        const char16_t code = c.unicode();
        if ((code >= 'a' && code <= 'z') || (code >= 'A' && code <= 'Z')
            || (code >= '0' && code <= '9'))
            literal += c;
        else
            literal += QStringLiteral("\\u%1").arg(uint(code), 4, 16, QLatin1Char('0'));
    }
    return literal + u'\'';
}

// How often the script is asked again when the page gives no answer at all.
constexpr int kAsksWithoutAnswer = 3;

struct Submission {
    QPointer<FormPost> post;
    quint64 serial;
};

}

FormPost::Fields FormPost::fieldsOf(const QByteArray& body)
{
    Fields fields;
    for (const QByteArray& part : body.split('&')) {
        if (part.isEmpty())
            continue;
        const qsizetype equals = part.indexOf('=');
        if (equals < 0)
            fields.append({decodeComponent(part), QString()});
        else
            fields.append(
                {decodeComponent(part.left(equals)), decodeComponent(part.mid(equals + 1))});
    }
    return fields;
}

// The fields go in through the form's formdata event rather than as inputs: a hidden input
// named "_charset_" would send the charset's name instead of its value.
QString FormPost::submitScript(const QUrl& action, const Fields& fields, const QUrl& blankUri)
{
    QStringList entries;
    for (const auto& [name, value] : fields)
        entries.append(u'[' + scriptString(name) + u',' + scriptString(value) + u']');
    return QStringLiteral(
               "(function () {\n"
               "  if (document.URL !== %1) return false;\n"
               "  if (document.corvalentPostSubmitted) return true;\n"
               "  document.corvalentPostSubmitted = true;\n"
               "  var fields = [%2];\n"
               "  var form = document.createElement('form');\n"
               "  form.method = 'post';\n"
               "  form.enctype = 'application/x-www-form-urlencoded';\n"
               "  form.acceptCharset = 'windows-1252';\n"
               "  form.action = %3;\n"
               "  form.addEventListener('formdata', function (event) {\n"
               "    for (var i = 0; i < fields.length; ++i)\n"
               "      event.formData.append(fields[i][0], fields[i][1]);\n"
               "  });\n"
               "  document.body.appendChild(form);\n"
               "  form.submit();\n"
               "  return true;\n"
               "})()")
        .arg(scriptString(blankUri.toString(QUrl::FullyEncoded)), entries.join(u','),
             scriptString(action.toString(QUrl::FullyEncoded)));
}

void FormPost::start(WebKitWebView* view, const QUrl& action, const QByteArray& body)
{
    action_ = action;
    fields_ = fieldsOf(body);
    ++serial_;
    // The action's own origin, made unique by its fragment so that the script knows its
    // document; the fragment never leaves the program.
    blankUri_ = action.adjusted(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery
                                | QUrl::RemoveFragment);
    blankUri_.setPath(QStringLiteral("/"));
    blankUri_.setFragment(QStringLiteral("corvalent-post-%1").arg(serial_));
    phase_ = Phase::Blank;
    submitted_ = false;
    finishedSinceSubmit_ = false;
    unansweredAsks_ = 0;
    webkit_web_view_load_html(view, kBlankHtml,
                              blankUri_.toString(QUrl::FullyEncoded).toUtf8().constData());
}

void FormPost::stop()
{
    if (phase_ == Phase::Submitting)
        phase_ = Phase::Stopped;
    else if (phase_ == Phase::Blank)
        phase_ = Phase::Idle;
}

void FormPost::abandon() { phase_ = Phase::Idle; }

void FormPost::handleLoadStarted(WebKitWebView* view)
{
    if (phase_ == Phase::Submitting && submitted_) {
        phase_ = Phase::Idle;
    } else if (phase_ == Phase::Submitting) {
        startedSinceSubmit_ = true;
    } else if (phase_ == Phase::Stopped && submitted_) {
        // The form was on its way when the user stopped: its load is stopped as it starts.
        phase_ = Phase::Idle;
        webkit_web_view_stop_loading(view);
    }
}

void FormPost::handleLoadFinished(WebKitWebView* view)
{
    if (phase_ == Phase::Blank)
        submit(view);
    else if (phase_ == Phase::Submitting)
        finishedSinceSubmit_ = true;
}

void FormPost::submit(WebKitWebView* view)
{
    phase_ = Phase::Submitting;
    submitted_ = false;
    finishedSinceSubmit_ = false;
    startedSinceSubmit_ = false;
    runScript(view);
}

void FormPost::runScript(WebKitWebView* view)
{
    const QByteArray script = submitScript(action_, fields_, blankUri_).toUtf8();
    webkit_web_view_evaluate_javascript(
        view, script.constData(), script.size(), kWorld, nullptr, nullptr,
        +[](GObject* source, GAsyncResult* result, gpointer data) {
            std::unique_ptr<Submission> submission(static_cast<Submission*>(data));
            GError* error = nullptr;
            JSCValue* value =
                webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
            const bool submitted = value && jsc_value_to_boolean(value);
            if (value)
                g_object_unref(value);
            FormPost* post = submission->post;
            if (post && submission->serial == post->serial_)
                post->handleScriptAnswered(WEBKIT_WEB_VIEW(source), submitted, error);
            if (error)
                g_error_free(error);
        },
        new Submission{this, serial_});
}

void FormPost::handleScriptAnswered(WebKitWebView* view, bool submitted, const GError* error)
{
    if (phase_ == Phase::Stopped) {
        submitted_ = submitted;
        if (!submitted)
            phase_ = Phase::Idle;
        return;
    }
    if (phase_ != Phase::Submitting)
        return;
    // The engine gave no result at all: its message to the web process went unanswered, as
    // happens now and then at start on a busy machine, and the script may or may not have
    // run. Asking again is safe, as the script submits the form once per document.
    if (g_error_matches(error, WEBKIT_JAVASCRIPT_ERROR, WEBKIT_JAVASCRIPT_ERROR_INVALID_RESULT)
        && unansweredAsks_ < kAsksWithoutAnswer) {
        ++unansweredAsks_;
        qCInfo(lcWebKit) << "the page did not answer the post's script: asking again";
        runScript(view);
        return;
    }
    if (error) {
        qCInfo(lcWebKit) << "the post's form could not be made:" << error->message;
        phase_ = Phase::Idle;
        Q_EMIT failed();
        return;
    }
    if (submitted) {
        submitted_ = true;
        // An answer asked for again can come after the form's load has started.
        if (startedSinceSubmit_)
            phase_ = Phase::Idle;
        return;
    }
    // The script ran before the blank document was there: again once it has loaded.
    phase_ = Phase::Blank;
    if (finishedSinceSubmit_)
        submit(view);
}
