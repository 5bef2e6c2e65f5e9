#pragma once

#include "datatype.h"

class Node;

// What the "Importsessions" row of a run will hold.
struct ImportSession
{
    DataType info;
    DataType fileName;
    int format = 99;
    Node* target = nullptr;
    DataType importID;
    DataType date;
};
