#pragma once

#include "node.h"

#include <memory>

// The nodes the sample descriptions of this folder read: Steuerpflichtiger/Name, /Vorname,
// /Steuernummer, /Stand and Anlage N/Bruttoarbeitslohn, added below the given root.
inline void addSampleData(Node& root)
{
    Node* person = root.addChild(std::make_unique<Node>("Steuerpflichtiger"));
    person->addValue("Name", DataType::String, DataType("M\xFCller"));
    person->addValue("Vorname", DataType::String, DataType("J\xFCrgen"));
    person->addValue("Steuernummer", DataType::String, DataType("21/815/08150"));
    person->addValue("Stand", DataType::String, DataType("01.03.2026"));
    Node* employment = root.addChild(std::make_unique<Node>("Anlage N"));
    employment->addValue("Bruttoarbeitslohn", DataType::String, DataType("42.000,00"));
}
