// Precompiled header of the widget libraries.
#pragma once

#include "pch_core.h"

#include <QApplication>
#include <QColor>
#include <QPainter>
#include <QPixmap>
#include <QWidget>
