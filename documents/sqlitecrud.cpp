/*
 * Defines the interface's virtual destructor, so a handler can be deleted through an SQLiteCRUD
 * pointer.
 */
#include "sqlitecrud.h"

SQLiteCRUD::~SQLiteCRUD() = default;
