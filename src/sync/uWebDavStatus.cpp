/*
 * Turns the outcome of one request into a TWebDavReply: a case for the code and a sentence for the
 * user. fromAnswer looks at libcurl's result first and leaves through fromTransport when the
 * transfer failed, so the HTTP status is judged only after a completed transfer. Replies for
 * failed transfers carry httpCode 0. No state is kept.
 */
#include "sync/uWebDavStatus.h"

#include <curl/curl.h>

namespace WebDavStatus {
namespace {

TWebDavReply reply(TWebDavStatus status, int httpCode, const QString &message)
{
    TWebDavReply r;
    r.status = status;
    r.httpCode = httpCode;
    r.message = message;
    return r;
}

TWebDavReply fromTransport(int curlCode)
{
    const auto code = CURLcode(curlCode);
    switch (code) {
    // Kept apart from the group below although both give TlsError: here the certificate was
    // checked and refused, and the user should read that rather than a general failure.
    case CURLE_PEER_FAILED_VERIFICATION:
        return reply(TWebDavStatus::TlsError, 0,
                     QStringLiteral("The server's certificate is not trusted"));
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_USE_SSL_FAILED:
        return reply(TWebDavStatus::TlsError, 0,
                     QStringLiteral("The secure connection to the server failed"));
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return reply(TWebDavStatus::NetworkError, 0,
                     QStringLiteral("The server's name was not found"));
    case CURLE_COULDNT_CONNECT:
        return reply(TWebDavStatus::NetworkError, 0,
                     QStringLiteral("Could not connect to the server"));
    // libcurl reports this both for a connection that takes too long and for a transfer that runs
    // past its limit.
    case CURLE_OPERATION_TIMEDOUT:
        return reply(TWebDavStatus::NetworkError, 0,
                     QStringLiteral("The server did not answer in time"));
    // An address that can't be used counts as a NetworkError too; only the message tells it from a
    // server that is out of reach.
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL:
        return reply(TWebDavStatus::NetworkError, 0,
                     QStringLiteral("The server address is not a valid http or https address"));
    // Here alone libcurl's own wording goes into the message. curl_easy_strerror returns a fixed
    // text for the code, so no URL or login can slip in with it.
    default:
        return reply(TWebDavStatus::NetworkError, 0,
                     QStringLiteral("The connection to the server broke off (%1)")
                             .arg(QString::fromLatin1(curl_easy_strerror(code))));
    }
}

} // namespace

TWebDavReply fromAnswer(int curlCode, int httpCode)
{
    if (curlCode != CURLE_OK)
        return fromTransport(curlCode);
    const QString code = QString::number(httpCode);
    // The whole 2xx range is success: 201 for a created file, 204 for an answer without a body and
    // 207 for a multistatus alike.
    if (httpCode >= 200 && httpCode < 300)
        return reply(TWebDavStatus::Ok, httpCode, QString());
    switch (httpCode) {
    case 401:
        return reply(TWebDavStatus::Unauthorized, httpCode,
                     QStringLiteral("The server refused the user name or password (401)"));
    // The same status as 401, so code that has to tell a wrong login from missing rights needs
    // httpCode.
    case 403:
        return reply(TWebDavStatus::Unauthorized, httpCode,
                     QStringLiteral("The server refused access to the folder (403)"));
    case 404:
        return reply(TWebDavStatus::NotFound, httpCode,
                     QStringLiteral("The file or folder is not on the server (404)"));
    // WebDAV answers 409 to a PUT or MKCOL whose parent folder does not exist, hence a message
    // about a folder and not about the file.
    case 409:
        return reply(TWebDavStatus::Conflict, httpCode,
                     QStringLiteral("A folder on the server is missing (409)"));
    // The answer when a condition sent with the request, such as If-Match with an older ETag, does
    // not hold.
    case 412:
        return reply(TWebDavStatus::PreconditionFailed, httpCode,
                     QStringLiteral("The file changed on the server since it was last read (412)"));
    case 423:
        return reply(TWebDavStatus::Locked, httpCode,
                     QStringLiteral("The file is locked on the server (423)"));
    case 507:
        return reply(TWebDavStatus::InsufficientStorage, httpCode,
                     QStringLiteral("The server's storage is full (507)"));
    default:
        break;
    }
    // Has to come after the switch: 507 is in this range too but has already left as
    // InsufficientStorage, while a 503, say, ends here.
    if (httpCode >= 500 && httpCode < 600)
        return reply(TWebDavStatus::ServerError, httpCode,
                     QStringLiteral("The server failed to handle the request (%1)").arg(code));
    if (httpCode >= 300 && httpCode < 400)
        return reply(TWebDavStatus::OtherHttpError, httpCode,
                     QStringLiteral("The server sends the requests elsewhere (%1); check the "
                                    "address")
                             .arg(code));
    // Takes what is left, such as 405 or 429, and also numbers outside the HTTP ranges, so every
    // input gets a reply with a message.
    return reply(TWebDavStatus::OtherHttpError, httpCode,
                 QStringLiteral("The server gave an unexpected answer (%1)").arg(code));
}

} // namespace WebDavStatus
