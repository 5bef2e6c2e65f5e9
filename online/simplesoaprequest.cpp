/*
 * Posts SOAP requests and blocks until the answer arrives, the deadline passes or the class is
 * cancelled. setServer() has to come first, as it composes the address. call() builds an envelope
 * while callRaw() takes a finished body, and both pass it to send(), which runs event loops until
 * requestFinished() clears the running flag. resultOf() then extracts the result from the response
 * text, a shared member that holds either the answer or the messages collected so far.
 */
#include "simplesoaprequest.h"

#include "internetsettings.h"
#include "stringfunctions.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSslSocket>
#include <QTimer>
#include <QXmlStreamReader>

#include <algorithm>

std::atomic_bool SimpleSoapRequest::s_cancelled { false };

namespace {

QString envelopeStart()
{
    return QStringLiteral(
        "<soap12:Envelope xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
        "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\">\n"
        "  <soap12:Body>\n");
}

QString envelopeEnd()
{
    return QStringLiteral("  </soap12:Body>\n</soap12:Envelope>\n");
}

// An XML name without a namespace prefix.
bool isXmlName(const QString& name)
{
    // Names enter the envelope unescaped, so both envelope() overloads rely on this test. "ns:Get"
    // fails on the colon, "1st" on the leading digit.
    static const QRegularExpression pattern(QStringLiteral("^[\\p{L}_][\\p{L}\\p{N}._\\-]*$"));
    return pattern.match(name).hasMatch();
}

QString escapedAttribute(QString text)
{
    // The ampersand goes first; replaced later, it would escape the entities produced by the other
    // steps a second time.
    text.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    text.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    text.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    text.replace(QLatin1Char('"'), QLatin1String("&quot;"));
    return text;
}

// A value inside CDATA: an end marker in the text splits the section, so the text stays text.
QString cdata(QString text)
{
    // "a]]>b" leaves "a]]" in the first section and ">b" in the second; an XML parser joins them
    // to the old text.
    text.replace(QLatin1String("]]>"), QLatin1String("]]]]><![CDATA[>"));
    return QStringLiteral("<![CDATA[") + text + QStringLiteral("]]>");
}

} // namespace

SimpleSoapRequest::SimpleSoapRequest(const QString& internetSettingsPath)
    : m_networkManager(new QNetworkAccessManager(this))
{
    // With an empty path the manager keeps its default proxy, whereas SimpleFileDownloader reads
    // the settings even then.
    if (!internetSettingsPath.isEmpty())
        setProxyFromSettings(internetSettingsPath);
    connect(m_networkManager, &QNetworkAccessManager::finished, this, &SimpleSoapRequest::requestFinished);
}

SimpleSoapRequest::~SimpleSoapRequest() = default;

void SimpleSoapRequest::setServer(const QString& host, int port, const QString& path, const QString& namespaceUri,
    const QString& soapAction, int sslMode)
{
    m_host = host;
    m_port = port;
    m_namespaceUri = namespaceUri;
    m_soapAction = soapAction;
    m_path = path.startsWith(QLatin1Char('/')) ? path : QLatin1Char('/') + path;
    m_useSsl = sslMode == -1 || sslMode == 1;
    m_baseUrl = (m_useSsl ? QStringLiteral("https://") : QStringLiteral("http://")) + m_host;
    // Port 0 is left out, so the default of the scheme applies. Host "h", port 8080 and path "ws"
    // give "h:8080/ws" after the scheme.
    if (m_port != 0)
        m_baseUrl += QLatin1Char(':') + QString::number(m_port);
    m_baseUrl += m_path;
}

void SimpleSoapRequest::setProxy(const QString& host, quint16 port, const QString& user, const QString& password)
{
    m_networkManager->setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, host, port, user, password));
}

void SimpleSoapRequest::setProxyFromSettings(const QString& internetSettingsPath)
{
    m_networkManager->setProxy(InternetSettings(internetSettingsPath).proxy());
}

// Takes effect with the next call, since send() creates its deadline from the stored value. Until
// this is called, 60 seconds apply.
void SimpleSoapRequest::setTimeout(int seconds)
{
    m_timeoutMs = seconds * 1000;
}

void SimpleSoapRequest::cancelAll()
{
    s_cancelled = true;
}

// Writes the operation as an empty element. When the name is refused, the body keeps its old
// content.
bool SimpleSoapRequest::envelope(const QString& method, const QString& namespaceUri, QByteArray& body)
{
    if (!isXmlName(method))
        return false;
    body = (envelopeStart() + QStringLiteral("    <") + method + QStringLiteral(" xmlns=\"")
        + escapedAttribute(namespaceUri) + QStringLiteral("\" />\n") + envelopeEnd())
               .toUtf8();
    return true;
}

bool SimpleSoapRequest::envelope(const QString& method, const QString& namespaceUri, const QString& paramName,
    const QString& paramValue, QByteArray& body)
{
    if (!isXmlName(method) || !isXmlName(paramName))
        return false;
    // Method "Get" with parameter "id" and value "7" gives a Get element around an id element
    // whose CDATA section holds 7. Only the value and the namespace need treatment, the names
    // having passed the test.
    body = (envelopeStart() + QStringLiteral("    <") + method + QStringLiteral(" xmlns=\"")
        + escapedAttribute(namespaceUri) + QStringLiteral("\">\n      <") + paramName + QLatin1Char('>')
        + cdata(paramValue) + QStringLiteral("</") + paramName + QStringLiteral(">\n    </") + method
        + QStringLiteral(">\n") + envelopeEnd())
               .toUtf8();
    return true;
}

QString SimpleSoapRequest::call(const QString& method)
{
    QByteArray body;
    // A refused name ends the call before anything is sent, and its message is added to the text
    // already collected.
    if (!envelope(method, m_namespaceUri, body)) {
        m_responseText += QStringLiteral("Ungültiger Name im SOAP-Aufruf.<br><br>");
        return QString();
    }
    return send(method, body);
}

QString SimpleSoapRequest::call(const QString& method, const QString& paramName, const QString& paramValue)
{
    QByteArray body;
    if (!envelope(method, m_namespaceUri, paramName, paramValue, body)) {
        m_responseText += QStringLiteral("Ungültiger Name im SOAP-Aufruf.<br><br>");
        return QString();
    }
    return send(method, body);
}

// Neither the name test nor the namespace from setServer() applies here, as the method is not
// written into the body.
QString SimpleSoapRequest::callRaw(const QString& method, const QString& body)
{
    return send(method, body.toUtf8());
}

QString SimpleSoapRequest::send(const QString& method, const QByteArray& body)
{
    // This exit returns its message as the result, unlike a refused name or a call already in
    // progress, which return an empty string.
    if (m_useSsl && !QSslSocket::supportsSsl()) {
        m_responseText = QStringLiteral("SSL nicht unterstützt.");
        return m_responseText;
    }
    // A handler that runs during the wait must not start a second call on this object.
    if (m_inCall) {
        m_responseText += QStringLiteral("Es läuft bereits ein SOAP-Aufruf.<br><br>");
        return QString();
    }
    // Two flags are needed: the reply clears m_running, the end of the wait clears m_inCall. After
    // a time-out m_running is still set, yet the next call may start.
    m_inCall = true;
    m_running = true;
    m_methodName = method;
    QNetworkRequest request { QUrl(m_baseUrl) };
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("text/xml; charset=utf-8"));
    if (!m_soapAction.isEmpty())
        request.setRawHeader("SOAPAction", m_soapAction.toLatin1());
    QNetworkReply* reply = m_networkManager->post(request, body);
    m_currentReply = reply;
    connect(reply, &QNetworkReply::sslErrors, this, &SimpleSoapRequest::sslErrors);

    const QDeadlineTimer deadline(m_timeoutMs);
    // The reply is touched only while m_running is set. requestFinished() clears the flag in the
    // same run that schedules the deletion of this reply, so no later pass uses the pointer. The
    // short passes make the cancel flag noticed within about 50 ms.
    while (m_running && !deadline.hasExpired() && !s_cancelled) {
        QEventLoop loop;
        QTimer::singleShot(int(std::clamp<qint64>(deadline.remainingTime(), 1, 50)), &loop, &QEventLoop::quit);
        connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
        loop.exec();
    }
    m_inCall = false;
    // Still running means that the deadline or a cancel ended the wait. The request is not
    // aborted, and its reply can still reach requestFinished() later.
    if (m_running)
        return QString();
    return resultOf(method);
}

QString SimpleSoapRequest::resultOf(const QString& method) const
{
    const QString element = method + QStringLiteral("Result");
    const QString text = StringFunctions::xmlElementText(m_responseText, element);
    if (text.isEmpty())
        return QString();
    // Text starting with an escaped "<" is XML carried as a string. It is read again with the XML
    // reader, which resolves the entities; other text is returned as found.
    if (!text.startsWith(QLatin1String("&lt;")))
        return text;
    QXmlStreamReader reader(m_responseText);
    while (!reader.atEnd()) {
        // The qualified name includes a prefix, so a prefixed result element does not match here.
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.qualifiedName() == element)
            return reader.readElementText(QXmlStreamReader::IncludeChildElements);
    }
    // Reached when the reader ends without the element, which includes stopping at malformed XML.
    return QString();
}

// Only records the errors. As ignoreSslErrors() is not called, Qt fails the request and
// requestFinished() adds its transport message after these.
void SimpleSoapRequest::sslErrors(const QList<QSslError>& errors)
{
    for (const QSslError& error : errors)
        m_responseText += error.errorString() + QStringLiteral("<br><br>");
}

void SimpleSoapRequest::requestFinished(QNetworkReply* reply)
{
    // Qt reports statuses such as 404 as errors too, so they end in this branch and not in the
    // status text below.
    if (reply->error() != QNetworkReply::NoError) {
        m_responseText
            += QStringLiteral("Transport fehlgeschlagen: ") + reply->errorString() + QStringLiteral("<br><br>");
    } else {
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (status.isValid()) {
            const int code = status.toInt();
            if (code == 200 || code == 100) {
                // The answer replaces all messages collected before, because resultOf() parses
                // this text as one document.
                m_responseText = QString::fromUtf8(reply->readAll());
            } else {
                // Other statuses without a network error leave a short text, for example "204 No
                // Content" if the server sent that reason.
                m_responseText = QString::number(code);
                const QByteArray reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray();
                if (!reason.isEmpty())
                    m_responseText += QLatin1Char(' ') + QString::fromUtf8(reason);
            }
        } else {
            m_responseText
                += QStringLiteral("Transport fehlgeschlagen: ") + reply->errorString() + QStringLiteral("<br><br>");
        }
    }
    // A reply left behind by a time-out does not end the call that runs now.
    if (reply == m_currentReply || m_currentReply.isNull())
        m_running = false;
    reply->deleteLater();
}
