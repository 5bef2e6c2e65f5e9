#pragma once

#include <QDateTime>
#include <QString>

class QModelIndex;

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
// What tile, table and search take for the file of a tax-files model index in the send-state place: its
// send-state line, or that the file cannot be read when its quick-view values could not be read (their
// absence says nothing then).
QString sendStateLine(const QModelIndex& index);

// 22 characters of URL-safe Base64 made from a new random UUID.
QString newShortId();
