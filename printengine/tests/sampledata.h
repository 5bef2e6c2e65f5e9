#pragma once

#include "node.h"

#include <QByteArray>
#include <QString>

#include <memory>

// The data tree that the sample descriptions in printengine/samples read.
inline std::unique_ptr<Node> makeSampleData()
{
    auto root = std::make_unique<Node>("Daten");
    Node* person = root->addChild(std::make_unique<Node>("Steuerpflichtiger"));
    person->addValue("Name", DataType::String, DataType("M\xFCller"));
    person->addValue("Vorname", DataType::String, DataType("J\xFCrgen"));
    person->addValue("Steuernummer", DataType::String, DataType("21/815/08150"));
    person->addValue("Stand", DataType::String, DataType("01.03.2026"));
    Node* employment = root->addChild(std::make_unique<Node>("Anlage N"));
    employment->addValue("Bruttoarbeitslohn", DataType::String, DataType("42.000,00"));
    return root;
}

// Path of a sample description.
inline QString samplePath(const QString& name)
{
    return QString::fromLocal8Bit(qgetenv("FINORA_SOURCE_DIR")) + QStringLiteral("/printengine/samples/") + name;
}
