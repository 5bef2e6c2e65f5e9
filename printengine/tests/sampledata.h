#pragma once

#include "../samples/sampledatatree.h"
#include "node.h"

#include <QByteArray>
#include <QString>

#include <memory>

// The data tree that the sample descriptions in printengine/samples read.
inline std::unique_ptr<Node> makeSampleData()
{
    auto root = std::make_unique<Node>("Daten");
    addSampleData(*root);
    return root;
}

// Path of a sample description.
inline QString samplePath(const QString& name)
{
    return QString::fromLocal8Bit(qgetenv("FINORA_SOURCE_DIR")) + QStringLiteral("/printengine/samples/") + name;
}

// Path of a description that the tests read as it came to us (printengine/tests/data).
inline QString fixturePath(const QString& name)
{
    return QString::fromLocal8Bit(qgetenv("FINORA_SOURCE_DIR")) + QStringLiteral("/printengine/tests/data/") + name;
}
