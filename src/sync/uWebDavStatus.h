#pragma once

#include "sync/uWebDav.h"

// Sorts what came back (libcurl's result, then the HTTP status) into the
// cases the sync tells apart, with one line for the user. The line names
// the case and the code; it never holds the login or the request.
namespace WebDavStatus {

// curlCode is a CURLcode; 0 means an HTTP answer arrived.
TWebDavReply fromAnswer(int curlCode, int httpCode);

} // namespace WebDavStatus
