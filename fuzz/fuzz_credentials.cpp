// The credentials file as start-up reads it: any bytes, unscrambled, split into the user
// name and the password, and made into the login post.
#include "account/credentials.h"
#include "account/formpost.h"
#include "account/scrambler.h"
#include "core/codepage.h"
#include "formcheck.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray stored(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString content = codepage::decode(stored);

    int yields = 0;
    const QString plain =
        account::EncryptDecrypt(content, account::kCredentialKey, [&yields] { ++yields; });
    FUZZ_CHECK(plain.size() == content.size());
    FUZZ_CHECK(yields == int(content.size() / 10));
    FUZZ_CHECK(account::EncryptDecrypt(plain, account::kCredentialKey, {}) == content);

    // The two fields are what stands before the first and the second comma.
    const account::Credentials c = account::splitCredentials(plain);
    FUZZ_CHECK(!c.user.contains(u',') && !c.password.contains(u','));
    const qsizetype commas = plain.count(u',');
    if (commas >= 2)
        FUZZ_CHECK(plain.startsWith(account::credentialsPlaintext(c.user, c.password)));
    else if (commas == 1)
        FUZZ_CHECK(plain == c.user + u',' + c.password);
    else
        FUZZ_CHECK(plain == c.user && c.password.isEmpty());

    // The login post: one byte per character when it fits, and the server reads back
    // exactly the two fields; otherwise the array is left alone.
    const std::optional<QList<QByteArray>> packed = packedFields(account::loginBody(c));
    if (!packed)
        return 0;
    const QList<QByteArray>& fields = *packed;
    FUZZ_CHECK(fields.size() == 2);
    FUZZ_CHECK(fields[0].startsWith("UserLogin=") && fields[1].startsWith("UserPassword="));
    QByteArray user;
    QByteArray password;
    FUZZ_CHECK(decodeFormValue(fields[0].mid(10), &user));
    FUZZ_CHECK(decodeFormValue(fields[1].mid(13), &password));
    FUZZ_CHECK(user == codepage::encode(c.user).value());
    FUZZ_CHECK(password == codepage::encode(c.password).value());
    return 0;
}
