#pragma once

class TestSandbox;

// The settings of an online test that talks to the web API: the sandbox's program folder "app" with
// a "VLMKonf.ini" holding an empty [WebAPI] section, the settings store on it without cache,
// "<LOCAL_APPDATA>" on the sandbox's folder "local" and "<COMPANY>" "Finora". False when the
// settings file could not be written or read.
bool setUpWebApiSettings(const TestSandbox& sandbox);
