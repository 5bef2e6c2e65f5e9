/*
 * Connects the login page with the stored credentials and the web account. The configured grant
 * type decides whether the typed data or the API's own login is used.
 */
#include "webaccountlogincheck.h"

#include "credentials.h"
#include "finoracredentials.h"
#include "finorawebapibase.h"

QString WebAccountLoginCheck::missingInputText()
{
    return QStringLiteral("Bitte geben Sie Ihren Benutzernamen und das Passwort für Ihr Kundenkonto ein.");
}

WebAccountLoginCheck::StoredFields WebAccountLoginCheck::storedFields()
{
    Credentials record;
    FinoraCredentials().load(record);
    return { record.userName(), record.password(), record.state() };
}

WebAccountLoginCheck::Result WebAccountLoginCheck::check(
    const QString& userName, const QString& password, int timeoutMs)
{
    if (userName.isEmpty() || password.isEmpty())
        return { false, missingInputText() };
    FinoraWebApiBase api;
    bool ok = false;
    // Only this branch uses the typed name and password; the other just requires them to be filled
    // in.
    if (api.grantType() == 1) {
        Credentials record(QString(), Credentials::AuthPassword);
        record.setUserAndPassword(userName, password);
        api.setCredentials(record);
        // Zero or a negative limit becomes 10 seconds.
        ok = api.login(timeoutMs > 0 ? timeoutMs : 10000);
        // The waiting grant does not store; the record is kept once the account accepted it.
        if (ok)
            ok = FinoraCredentials().save(api.credentials());
    } else {
        ok = api.ensureLoggedIn(true);
    }
    if (ok)
        return { true, QString() };
    return { false, QStringLiteral("Fehler bei der Anmeldung am Kundenkonto") };
}
