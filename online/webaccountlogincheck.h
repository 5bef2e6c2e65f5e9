#pragma once

#include <QString>

// What the hub's login page needs of the web account: the stored fields to show and the check
// behind its button. The hub calls these; they show no window of their own except the browser
// login of the code flow.
class WebAccountLoginCheck
{
public:
    struct StoredFields
    {
        // The plain user name: never the refresh token that the record may hold in its place.
        QString userName;
        QString password;
        // `Credentials::state` of the stored record (9: logged in with a refresh token).
        int state = 0;
    };

    struct Result
    {
        bool ok = false;
        // Empty on success; otherwise the German text to show.
        QString message;
    };

    // "Bitte geben Sie Ihren Benutzernamen und das Passwort für Ihr Kundenkonto ein."
    static QString missingInputText();

    // The record stored for the configured kind of login.
    static StoredFields storedFields();

    // Empty fields: not ok, with missingInputText(). Otherwise a login at the web account with the
    // typed user name and password (password grant; in code-flow mode the browser login), waited
    // for up to timeoutMs; on success the record is stored enciphered. A failure leaves the stored
    // record as it was and answers "Fehler bei der Anmeldung am Kundenkonto".
    static Result check(const QString& userName, const QString& password, int timeoutMs = 10000);
};
