// Precompiled header shared by every test executable.
#pragma once

#include "pch_widgets.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
