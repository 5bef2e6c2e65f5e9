#pragma once

class QUrl;

// The rules for addresses that the programs open in a browser, fetch from the network or send
// secrets to.
namespace WebAddress {

// True for a valid address with the scheme "http" or "https" (in any case, as the whole scheme) and
// a host. Everything else, which could read local files or start programs ("file:", "javascript:",
// custom schemes, "http:" without a host), is refused.
bool isWebAddress(const QUrl& url);

// True for a valid address with the scheme "mailto" (in any case) and a path, the recipient: the
// mail program opens it. A bare "mailto:" names no one and is refused.
bool isMailAddress(const QUrl& url);

// Whether a link that a text or a document offers may be opened: a web address or a mail address.
bool mayOpenLink(const QUrl& url);

// Whether a password, a token or a code may be sent to this address: a web address with "https",
// or with plain "http" only when the host is this machine ("localhost", 127.0.0.0/8 or ::1).
bool isSecureEndpoint(const QUrl& url);

} // namespace WebAddress
