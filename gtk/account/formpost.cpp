/*
 * Encodes form values and packs the post body into single-byte codes: formEncode percent-escapes
 * the code-page bytes, loginBody joins two such values, and PackPostData then converts that body,
 * spaces becoming "+".
 */
#include "account/formpost.h"

#include "core/codepage.h"

namespace account {
namespace {

// The last index of the post data must fit a 16-bit signed integer.
constexpr qsizetype kMaxBodyLength = 32768;

Failure overflow() { return {errors::Overflow, QStringLiteral("Overflow")}; }

}

Result<QString> formEncode(const QString& value)
{
    const std::optional<QByteArray> bytes = codepage::encode(value);
    if (!bytes)
        return overflow();
    // "~" is unreserved for QByteArray but not for HTML forms.
    return QString::fromLatin1(bytes->toPercentEncoding("* ", "~"));
}

Status PackPostData(QByteArray& bytes, const QString& body)
{
    // The length is counted in characters, before any encoding, and 32,768 still passes, so a body
    // of 32,769 spaces fails even though every character is encodable.
    if (body.size() > kMaxBodyLength)
        return overflow();
    if (body.isEmpty())
        return {};
    std::optional<QByteArray> packed = codepage::encode(body);
    if (!packed)
        return overflow();
    packed->replace(' ', '+');
    // The caller's array is assigned only here, after every check has passed, so a failing call
    // leaves it as it was.
    bytes = std::move(*packed);
    return {};
}

QString formHeaderText()
{
    return QStringLiteral("Content-Type: application/x-www-form-urlencoded\r\n");
}

QString loginBody(const Credentials& credentials)
{
    const auto enc = [](const QString& v) {
        const Result<QString> r = formEncode(v);
        return r.ok() ? r.value() : v;
    };
    return QStringLiteral("UserLogin=") + enc(credentials.user) + QStringLiteral("&UserPassword=")
           + enc(credentials.password);
}

}
