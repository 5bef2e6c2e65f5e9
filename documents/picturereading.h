#pragma once

#include <QLoggingCategory>

// What the libraries that read a picture file (libtiff, qpdf) say of a damaged one goes to this debug
// channel ("finora.documents.picture"), never to the user's terminal.
Q_DECLARE_LOGGING_CATEGORY(pictureReading)
