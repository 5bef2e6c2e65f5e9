#pragma once

#include <QDateTime>
#include <QString>

// Identity of a tax-case file: lower-case hexadecimal SHA-256 of the UTF-8 bytes of its absolute path.
QString taxFileIdFromPath(const QString& path);

// The list and tile date format "dd.MM.yyyy"; the fallback for an invalid date-time.
QString formatTaxFileDate(const QDateTime& dateTime, const QString& fallback);
// "Bescheid vom", "Versandstatus" or "Versendet am".
QString sendStateCaption(const QString& bescheidText, const QString& transferText);
QString sendStateValue(const QString& transferText, const QString& bescheidText);
// The send-state line of a file as the search sees it: caption, ": ", value.
QString sendStateText(const QDateTime& transferTime, const QDateTime& bescheidTime);
// Shown in place of the send state of a file whose quick-view values could not be read.
QString unreadableTaxFileText();

// 22 characters of URL-safe Base64 made from a new random UUID.
QString newShortId();
