#pragma once

#include <QString>

// The German texts of the connection errors that every client of the web services shows alike.
namespace NetworkErrorText {

// The text of a connection error (a `QNetworkReply::NetworkError` 1 to 4), empty for any other code.
QString connectionErrorText(int code);

} // namespace NetworkErrorText
