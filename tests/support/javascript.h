#pragma once
// Runs a script in a page and waits for its answer: the one way the engine tests do it.
// The answer comes back through the renderer, so whatever a call before it set going
// there has shown up by then.
#include <QTest>
#include <QVariant>
#include <QWebEnginePage>

#include <memory>
#include <optional>

// The script's result, or an empty optional when no answer came within the time.
inline std::optional<QVariant> evaluateJavaScriptSync(QWebEnginePage* page, const QString& script,
                                                      int timeoutMs = 10000)
{
    // Shared with the callback, which may still come after a timeout.
    auto answer = std::make_shared<std::optional<QVariant>>();
    page->runJavaScript(script, [answer](const QVariant& value) { *answer = value; });
    if (!QTest::qWaitFor([&answer] { return answer->has_value(); }, timeoutMs))
        return std::nullopt;
    return *answer;
}
