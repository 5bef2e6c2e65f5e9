#pragma once

class QUrl;

// The one rule for addresses that the programs open in a browser or fetch from the network.
namespace WebAddress {

// True for a valid address with the scheme "http" or "https" (in any case, as the whole scheme) and
// a host. Everything else, which could read local files or start programs ("file:", "javascript:",
// custom schemes, "http:" without a host), is refused.
bool isWebAddress(const QUrl& url);

} // namespace WebAddress
