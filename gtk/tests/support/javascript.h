#pragma once
// Runs a script in a view's page and waits for its answer: the one way the engine tests do
// it. The answer comes back through the web process, so whatever a call before it set going
// there has shown up by then. world: a script world of its own, or null for the page's.
#include <QTest>
#include <QVariant>

#include <memory>
#include <optional>

#include <webkit2/webkit2.h>

// The script's result (a string, number or boolean; null and undefined as an empty
// QVariant; anything else as its JSON text), or an empty optional when no answer came within
// the time or the script threw.
inline std::optional<QVariant> evaluateJavaScriptSync(WebKitWebView* view, const QString& script,
                                                      int timeoutMs = 10000,
                                                      const char* world = nullptr)
{
    struct Answer {
        bool done = false;
        std::optional<QVariant> value;
    };
    // Shared with the callback, which may still come after a timeout.
    auto* shared = new std::shared_ptr<Answer>(std::make_shared<Answer>());
    const std::shared_ptr<Answer> answer = *shared;
    const QByteArray source = script.toUtf8();
    webkit_web_view_evaluate_javascript(
        view, source.constData(), source.size(), world, nullptr, nullptr,
        +[](GObject* object, GAsyncResult* result, gpointer data) {
            std::unique_ptr<std::shared_ptr<Answer>> holder(
                static_cast<std::shared_ptr<Answer>*>(data));
            Answer& answer = **holder;
            answer.done = true;
            GError* error = nullptr;
            JSCValue* value =
                webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(object), result, &error);
            if (!value) {
                g_clear_error(&error);
                return;
            }
            if (jsc_value_is_string(value)) {
                char* text = jsc_value_to_string(value);
                answer.value = QVariant(QString::fromUtf8(text));
                g_free(text);
            } else if (jsc_value_is_boolean(value)) {
                answer.value = QVariant(bool(jsc_value_to_boolean(value)));
            } else if (jsc_value_is_number(value)) {
                const double number = jsc_value_to_double(value);
                answer.value =
                    number == qint64(number) ? QVariant(qint64(number)) : QVariant(number);
            } else if (jsc_value_is_null(value) || jsc_value_is_undefined(value)) {
                answer.value = QVariant();
            } else {
                char* json = jsc_value_to_json(value, 0);
                answer.value = QVariant(QString::fromUtf8(json));
                g_free(json);
            }
            g_object_unref(value);
        },
        shared);
    if (!QTest::qWaitFor([&answer] { return answer->done; }, timeoutMs))
        return std::nullopt;
    return answer->value;
}
