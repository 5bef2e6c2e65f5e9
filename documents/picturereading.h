#pragma once

#include <QLoggingCategory>

// What the library that reads a picture file here (libtiff) says of a damaged one goes to this debug
// channel ("finora.documents.picture"), never to the user's terminal.
Q_DECLARE_LOGGING_CATEGORY(pictureReading)
