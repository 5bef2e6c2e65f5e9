/*
 * Decides by scheme and host whether a URL may be opened or may receive secrets. isWebAddress is
 * the base: mayOpenLink adds mail addresses to it, and isSecureEndpoint narrows it to https or a
 * loopback host.
 */
#include "webaddress.h"

#include <QStringList>
#include <QUrl>

namespace {

// An IPv4 address in the dotted form that QUrl gives its hosts, in 127.0.0.0/8.
bool isIpv4Loopback(const QString& host)
{
    const QStringList parts = host.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    for (const QString& part : parts) {
        bool ok = false;
        const uint value = part.toUInt(&ok, 10);
        if (!ok || value > 255 || part.isEmpty() || part.size() > 3)
            return false;
    }
    return parts.first() == QLatin1String("127");
}

// QUrl keeps hosts lower-case and IP addresses in their canonical form ("::1", "127.0.0.1").
bool isLoopbackHost(const QString& host)
{
    if (host == QLatin1String("localhost") || host == QLatin1String("::1"))
        return true;
    const QLatin1String mappedPrefix("::ffff:");
    if (host.startsWith(mappedPrefix))
        return isIpv4Loopback(host.mid(mappedPrefix.size()));
    return isIpv4Loopback(host);
}

} // namespace

namespace WebAddress {

bool isWebAddress(const QUrl& url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

bool isMailAddress(const QUrl& url)
{
    return url.isValid() && url.scheme().compare(QLatin1String("mailto"), Qt::CaseInsensitive) == 0
        && !url.path().isEmpty();
}

bool mayOpenLink(const QUrl& url)
{
    return isWebAddress(url) || isMailAddress(url);
}

bool isSecureEndpoint(const QUrl& url)
{
    if (!isWebAddress(url))
        return false;
    // The host matters only for http, since isWebAddress has already refused other schemes.
    return url.scheme().toLower() == QLatin1String("https") || isLoopbackHost(url.host().toLower());
}

} // namespace WebAddress
