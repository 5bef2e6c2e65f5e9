#pragma once

#include <QString>

// [Checksum] `Version` of the tax-return program's "<SYS_BASEDIR>/vlm.vif"; empty when the file or the
// key is missing.
QString readVifVersion();
